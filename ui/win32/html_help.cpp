#include "ui/win32/html_help.h"

namespace fernshade::win32 {

namespace {

constexpr UINT kDisplayTopic = 0;  // HH_DISPLAY_TOPIC
using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

}  // namespace

void HtmlHelpOpener::openHelp(HWND owner, const std::string& path) {
    const std::string file = path.substr(0, path.find("::"));
    const DWORD attributes = GetFileAttributesA(file.c_str());
    // HTML Help would report a missing file with a box of its own.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    // Never unloaded: the help window it opens outlives this call and runs its code.
    static const HMODULE hhctrl = LoadLibraryA("hhctrl.ocx");
    if (!hhctrl) return;
    const auto htmlHelp = reinterpret_cast<HtmlHelpFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(hhctrl, "HtmlHelpA")));
    if (htmlHelp) htmlHelp(owner, path.c_str(), kDisplayTopic, 0);
}

std::string helpFilePath(const std::string& programFolder) { return programFolder + "\\doc\\Help_Fernshade.chm"; }

}  // namespace fernshade::win32
