// What a click of "Set Password..." on the settings window decides. The old
// password is checked with the password store's own check (the store keeps
// only a salted hash), and nothing is kept longer than the click.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/message_icon.h"

namespace fernshade {

inline constexpr std::string_view kIncorrectPassword = "Incorrect password";
inline constexpr std::string_view kIncorrectNewPasswordChange = "Incorrect new password";
inline constexpr std::string_view kNewPasswordsNotEqual = "New password and Confirm new password is not equal";
inline constexpr std::string_view kNewPasswordTooLong = "New password is too long, use at most 255 characters";
inline constexpr std::string_view kPasswordChangedMessage = "Password changed";
inline constexpr std::string_view kPasswordChangeNotSaved =
    "The new password could not be saved. Nothing has changed: the old password still applies.";

struct PasswordChangeAnswer {
    std::string_view message;
    MessageIcon icon = MessageIcon::None;
    bool changed = false;
};

// True when the typed text is the current password.
using PasswordCheck = std::function<bool(const std::string&)>;
// Stores the new password; false (or an exception) when it could not be
// stored, and then the old password must still hold.
using PasswordChangeSaver = std::function<bool(const std::string&)>;

// A wrong old password is refused first, whatever the new ones are; then an
// empty new or confirmation box; then one longer than the cover's password box
// takes (kMaxPasswordLength), which could never be typed back there; then two
// that differ in any way.
PasswordChangeAnswer changePassword(const std::string& oldPassword, const std::string& newPassword,
                                    const std::string& confirmation, const PasswordCheck& isUserPassword,
                                    const PasswordChangeSaver& save);

}  // namespace fernshade
