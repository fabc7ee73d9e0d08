#include "engine/win32/windows_session.h"

#include <windows.h>

namespace fernshade::win32 {

void WindowsSession::lockWorkStation() { LockWorkStation(); }

bool WindowsSession::exitWindowsEx(std::uint32_t flags) {
    // Ending the session needs the shutdown privilege in the process token.
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        }
        CloseHandle(token);
    }
    return ExitWindowsEx(flags, 0xFFFFFFFF) != 0;
}

bool WindowsSession::isDesktopLocked() {
    HDESK desktop = OpenDesktopA("Default", 0, FALSE, DESKTOP_SWITCHDESKTOP);
    if (!desktop) return false;
    SetLastError(0);
    const BOOL switched = SwitchDesktop(desktop);
    const DWORD error = GetLastError();
    CloseDesktop(desktop);
    return !switched && error == 0;
}

}  // namespace fernshade::win32
