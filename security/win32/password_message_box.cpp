/*
 * Shows the store's message in a modal box without an owner, brought to the foreground.
 */
#include "security/win32/password_message_box.h"

#include <windows.h>

namespace fernshade {

void PasswordMessageBox::showMessage(const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), kTitle, MB_OK | MB_SETFOREGROUND);
}

}  // namespace fernshade
