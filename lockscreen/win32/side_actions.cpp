#include "lockscreen/win32/side_actions.h"

#include <mmsystem.h>
#include <shellapi.h>

// mmsystem.h names a function PlaySound by macro; the setting has that name too.
#undef PlaySound

namespace fernshade::win32 {

namespace {

constexpr LPARAM kMonitorOff = 2;
constexpr LPARAM kMonitorOn = -1;

}  // namespace

std::optional<std::intptr_t> ExecuteFile(const std::string& strCmdLine, const std::string& strParams) {
    if (strCmdLine.empty()) return std::nullopt;
    const HINSTANCE result = ShellExecuteA(GetDesktopWindow(), "Open", strCmdLine.c_str(), strParams.c_str(), "C:\\",
                                           SW_SHOWNORMAL);
    return reinterpret_cast<std::intptr_t>(result);
}

void SideActions::playActionSound() {
    if (settings_.PlaySound == 0) return;
    // Returns at once; a missing file is Windows' business, not ours.
    sndPlaySoundA(settings_.SoundPath.c_str(), SND_ASYNC);
}

void SideActions::monitorOff() {
    if (coverWindow_) SendMessageA(coverWindow_, WM_SYSCOMMAND, SC_MONITORPOWER, kMonitorOff);
}

void SideActions::monitorOn() {
    if (coverWindow_) SendMessageA(coverWindow_, WM_SYSCOMMAND, SC_MONITORPOWER, kMonitorOn);
}

void SideActions::executeFile(const std::string& commandLine) { ExecuteFile(commandLine, ""); }

}  // namespace fernshade::win32
