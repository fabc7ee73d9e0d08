// The program's own windows besides frmMain: its dialogs, message boxes and
// menus. None may stay open under the cover, and no tray command runs while
// one of them waits for the user.
#pragma once

#include <windows.h>

namespace fernshade::win32 {

// A visible top-level window of this thread other than `main`, or null.
HWND openProgramWindow(HWND main);

// Closes the open pop-up menu and every dialog and message box of this thread
// other than `main`, as Cancel would; their modal loops return once the
// caller's message handler does.
void closeProgramWindows(HWND main);

}  // namespace fernshade::win32
