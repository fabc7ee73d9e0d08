#include "ui/win32/html_help.h"

#include <string>

#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

namespace {

constexpr UINT kDisplayTopic = 0;  // HH_DISPLAY_TOPIC
using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

}  // namespace

void HtmlHelpOpener::openHelp(HWND owner, const fs::path& path) {
    const std::wstring& full = path.native();
    const std::wstring file = full.substr(0, full.find(L"::"));
    const DWORD attributes = GetFileAttributesW(file.c_str());
    // HTML Help would report a missing file with a box of its own.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    // Never unloaded: the help window it opens outlives this call and runs its code.
    static const HMODULE hhctrl = LoadLibraryW(systemFile(L"hhctrl.ocx").c_str());
    if (!hhctrl) return;
    const auto htmlHelp = reinterpret_cast<HtmlHelpFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(hhctrl, "HtmlHelpW")));
    if (htmlHelp) htmlHelp(owner, full.c_str(), kDisplayTopic, 0);
}

fs::path helpFilePath(const fs::path& programFolder, std::string_view topic) {
    fs::path help = programFolder / L"doc" / L"Help_Fernshade.chm";
    if (!topic.empty()) help += std::string(topic);
    return help;
}

}  // namespace fernshade::win32
