// frmHelp: on the very first run the user sets the program's password here
// before the program goes on.
#pragma once

#include <windows.h>

#include "security/password_store.h"

namespace fernshade::win32 {

enum class FirstRunPasswordResult {
    PasswordSet,   // stored in `store`, which checks against it at once
    Quit,          // it could not be stored and the user chose to end the program
    NotShown,      // the window could not be made; nothing is stored
};

// Shows the dialog modally until a password has been stored. Escape, Alt+F4
// and the close command are refused; a password that cannot be stored is
// reported with the choice to try again or to end the program.
FirstRunPasswordResult showFirstRunPasswordDialog(HWND owner, PasswordStore& store);

}  // namespace fernshade::win32
