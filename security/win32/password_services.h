// The password store wired to the Windows side: the VB settings store in the
// registry, CNG, and a message box.
#pragma once

#include "platform/win32/user_settings.h"
#include "security/password_store.h"
#include "security/win32/cng_password_crypto.h"
#include "security/win32/password_message_box.h"
#include "settings/settings_ports.h"

namespace fernshade {

class WindowsPasswordStore final : public PasswordLoaderPort {
public:
    explicit WindowsPasswordStore(PasswordStoreLocation location = {})
        : store_(settings_, crypto_, alert_, std::move(location)) {}
    WindowsPasswordStore(const WindowsPasswordStore&) = delete;
    WindowsPasswordStore& operator=(const WindowsPasswordStore&) = delete;

    PasswordStore& store() { return store_; }
    // Loading the settings fetches the stored password with this.
    void readPassword() override { store_.load(); }

private:
    WinUserSettings settings_;
    CngPasswordCrypto crypto_;
    PasswordMessageBox alert_;
    PasswordStore store_;
};

}  // namespace fernshade
