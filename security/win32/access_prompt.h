// frmAccessPassword: asks for the program's password before a guarded tray
// command. It only collects the text; the caller judges it.
#pragma once

#include <windows.h>

#include <string>

namespace fernshade::win32 {

// Shows the prompt modally and returns the text typed when OK (or Enter) was
// used, or "Cancel" for the Cancel button. There is no other way out: Escape,
// Alt+F4 and the close command are refused. If the window cannot be made at
// all, the answer is "Cancel", so the guarded command is refused.
std::string showAccessPasswordPrompt(HWND owner);

}  // namespace fernshade::win32
