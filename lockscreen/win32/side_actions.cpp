#include "lockscreen/win32/side_actions.h"

#include <mmsystem.h>
#include <objbase.h>
#include <shellapi.h>

#include <thread>

#include "ui/win32/win32_support.h"

// mmsystem.h names a function PlaySound by macro; the setting has that name too.
#undef PlaySound

namespace fernshade::win32 {

namespace {

constexpr LPARAM kMonitorOff = 2;
constexpr LPARAM kMonitorOn = -1;

using SndPlaySoundFn = BOOL(WINAPI*)(LPCSTR, UINT);

// winmm.dll of the system folder, loaded at the first sound and kept; never
// one that lies beside the program.
void playSoundFile(const std::string& path) {
    static const SndPlaySoundFn play = [] {
        const HMODULE winmm = LoadLibraryW(systemFile(L"winmm.dll").c_str());
        return winmm ? reinterpret_cast<SndPlaySoundFn>(
                           reinterpret_cast<void (*)()>(GetProcAddress(winmm, "sndPlaySoundA")))
                     : nullptr;
    }();
    if (play) play(path.c_str(), SND_ASYNC);
}

}  // namespace

SideActionsShell SideActionsShell::windows() {
    SideActionsShell shell;
    // Returns at once; a missing file is Windows' business, not ours.
    // The path is the stored ANSI text of Sound.log.
    shell.playSound = [](const std::string& path) { playSoundFile(path); };
    shell.open = [](const std::string& file, const std::string& params, const std::string& folder) {
        const HINSTANCE result = ShellExecuteA(GetDesktopWindow(), "Open", file.c_str(), params.c_str(),
                                               folder.c_str(), SW_SHOWNORMAL);
        return reinterpret_cast<std::intptr_t>(result);
    };
    return shell;
}

std::optional<std::intptr_t> ExecuteFile(const std::string& strCmdLine, const std::string& strParams,
                                         const SideActionsShell& shell) {
    if (strCmdLine.empty()) return std::nullopt;
    return shell.open(strCmdLine, strParams, "C:\\");
}

void SideActions::playActionSound() {
    if (settings_.PlaySound == 0) return;
    shell_.playSound(settings_.SoundPath);
}

void SideActions::monitorOff() {
    if (coverWindow_) SendMessageA(coverWindow_, WM_SYSCOMMAND, SC_MONITORPOWER, kMonitorOff);
}

void SideActions::monitorOn() {
    if (coverWindow_) SendMessageA(coverWindow_, WM_SYSCOMMAND, SC_MONITORPOWER, kMonitorOn);
}

// The shell can wait a long time (a path on a network share that does not
// answer) or show an error box whose message loop would run the program's
// timers beneath it: the command line is handed to a thread of its own, and
// the lock goes on to its cover at once.
void SideActions::executeFile(const std::string& commandLine) {
    if (commandLine.empty()) return;
    std::thread([shell = shell_, commandLine] {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        try {
            ExecuteFile(commandLine, "", shell);
        } catch (...) {
            // Nothing may escape a thread: it would end the program with the cover up.
            debugLog("the lock's or unlock's command line failed");
        }
        if (SUCCEEDED(com)) CoUninitialize();
    }).detach();
}

}  // namespace fernshade::win32
