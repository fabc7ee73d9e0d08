#include "security/win32/local_time.h"

#include <windows.h>
#include <shellapi.h>

namespace fernshade {

namespace {

// Formats one given moment: its text cannot change between asking for the
// size and filling the buffer, as the current time's can (9:59:59 -> 10:00:00).
template <typename Format>
std::string formatMoment(Format&& format) {
    char small[64];
    const int written = format(small, static_cast<int>(sizeof small));
    if (written > 0) return std::string(small, static_cast<std::size_t>(written - 1));
    const int needed = format(nullptr, 0);
    if (needed <= 0) return {};
    std::string text(static_cast<std::size_t>(needed), '\0');
    const int filled = format(text.data(), needed);
    if (filled <= 0) return {};
    text.resize(static_cast<std::size_t>(filled - 1));  // without the terminating zero
    return text;
}

std::string timeOf(const SYSTEMTIME& moment) {
    return formatMoment([&](char* buffer, int size) {
        return GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &moment, nullptr, buffer, size);
    });
}

std::string dateOf(const SYSTEMTIME& moment) {
    return formatMoment([&](char* buffer, int size) {
        return GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &moment, nullptr, buffer, size);
    });
}

// The path in the ANSI code page when every character has a place there.
bool toAnsi(const std::wstring& wide, std::string& ansi) {
    if (wide.empty()) return false;
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) return false;
    ansi.assign(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), size, nullptr, &lossy) <= 0 || lossy)
        return false;
    ansi.resize(static_cast<std::size_t>(size - 1));
    return true;
}

}  // namespace

std::string WindowsLocalTimeText::timeText() {
    SYSTEMTIME moment{};
    clock_(&moment);
    return timeOf(moment);
}

std::string WindowsLocalTimeText::dateText() {
    SYSTEMTIME moment{};
    clock_(&moment);
    return dateOf(moment);
}

LocalTimestamp WindowsLocalTimeText::now() {
    SYSTEMTIME moment{};
    clock_(&moment);
    return {dateOf(moment), timeOf(moment)};
}

void WindowsShellOpen::openDocument(const fs::path& file) {
    const std::wstring wide = file.wstring();
    std::string ansi;
    if (toAnsi(wide, ansi)) {
        ShellExecuteA(nullptr, "open", ansi.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else {
        // A folder name outside the ANSI code page can only be handed over whole in UTF-16.
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
}

}  // namespace fernshade
