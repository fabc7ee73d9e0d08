// frmHelp: on the very first run the user sets the program's password here
// before the program goes on.
#pragma once

#include <windows.h>

#include "security/password_store.h"

namespace fernshade::win32 {

// Shows the dialog modally and returns once a password has been stored in
// `store` (which then checks against it at once). The only way out is a stored
// password: Escape, Alt+F4 and the close command are refused, and a password
// that could not be stored is reported and the dialog stays. If the window
// cannot be made at all, it returns at once and nothing is stored.
void showFirstRunPasswordDialog(HWND owner, PasswordStore& store);

}  // namespace fernshade::win32
