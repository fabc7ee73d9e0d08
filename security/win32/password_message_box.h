// The password store's message, as a modal box with the program's title.
#pragma once

#include "security/password_store.h"

namespace fernshade {

class PasswordMessageBox final : public PasswordAlertPort {
public:
    static constexpr const char* kTitle = "Bluetooth PC Fernshade!";
    void showMessage(const std::string& text) override;
};

}  // namespace fernshade
