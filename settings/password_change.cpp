/*
 * Decides the answer to a password change, calling the saver only after the old password and both
 * new texts pass every check.
 */
#include "settings/password_change.h"

#include "security/password_text.h"

namespace fernshade {

// Compilation fails if the limit changes without kNewPasswordTooLong's text changing with it.
static_assert(kMaxPasswordLength == 255, "kNewPasswordTooLong names the limit");

PasswordChangeAnswer changePassword(const std::string& oldPassword, const std::string& newPassword,
                                    const std::string& confirmation, const PasswordCheck& isUserPassword,
                                    const PasswordChangeSaver& save) {
    bool known = false;
    try {
        // An empty check or one that throws counts as a wrong password, so nothing is saved.
        known = isUserPassword && isUserPassword(oldPassword);
    } catch (...) {
        known = false;
    }
    if (!known) return {kIncorrectPassword};
    if (newPassword.empty() || confirmation.empty()) return {kIncorrectNewPasswordChange};
    if (newPassword.size() > kMaxPasswordLength || confirmation.size() > kMaxPasswordLength)
        return {kNewPasswordTooLong};
    if (newPassword != confirmation) return {kNewPasswordsNotEqual};
    bool saved = false;
    try {
        // An empty saver or one that throws counts as a failed save.
        saved = save && save(newPassword);
    } catch (...) {
        saved = false;
    }
    if (!saved) return {kPasswordChangeNotSaved, MessageIcon::Warning, false};
    return {kPasswordChangedMessage, MessageIcon::None, true};
}

}  // namespace fernshade
