#include "security/first_run_password_rules.h"

namespace fernshade {

FirstPasswordAnswer setFirstPassword(const std::string& newPassword, const std::string& confirmation,
                                     const PasswordSaver& save) {
    if (newPassword.empty() || confirmation.empty()) return {kIncorrectNewPassword, MessageIcon::None, false};
    if (newPassword != confirmation) return {kPasswordsNotEqual, MessageIcon::Information, false};
    bool saved = false;
    try {
        saved = save && save(newPassword);
    } catch (...) {
        // Treated like a refused save: the user is told and may try again.
        saved = false;
    }
    if (!saved) return {kPasswordNotSaved, MessageIcon::Warning, false, true};
    return {kPasswordChanged, MessageIcon::Information, true};
}

}  // namespace fernshade
