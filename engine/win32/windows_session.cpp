/*
 * Passes each session request straight to the Windows calls.
 */
#include "engine/win32/windows_session.h"

#include <windows.h>

namespace fernshade::win32 {

void WindowsSession::lockWorkStation() { LockWorkStation(); }

// shutdownSystem has enabled the shutdown privilege before it gets here.
bool WindowsSession::exitWindowsEx(std::uint32_t flags) { return ExitWindowsEx(flags, 0xFFFFFFFF) != 0; }

bool WindowsSession::isDesktopLocked() {
    HDESK desktop = OpenDesktopA("Default", 0, FALSE, DESKTOP_SWITCHDESKTOP);
    if (!desktop) return false;
    // Cleared first so that a failed switch that sets no error can be told apart from a real
    // failure.
    SetLastError(0);
    const BOOL switched = SwitchDesktop(desktop);
    const DWORD error = GetLastError();
    CloseDesktop(desktop);
    // A desktop that cannot be opened counts as unlocked.
    return !switched && error == 0;
}

}  // namespace fernshade::win32
