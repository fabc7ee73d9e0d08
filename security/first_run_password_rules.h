// What a click of "Set Password..." on the first-run dialog decides. Kept apart
// from the window so that the rule can be checked without one.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/message_icon.h"

namespace fernshade {

inline constexpr std::string_view kIncorrectNewPassword = "Incorrect new password";
inline constexpr std::string_view kPasswordsNotEqual = "Password and confirm password is not equal";
inline constexpr std::string_view kPasswordChanged = "Password changed";
inline constexpr std::string_view kPasswordNotSaved =
    "The password could not be saved.\r\n\r\nChoose Retry to try again, or Cancel to end Fernshade! for now: "
    "it will ask for a password again at its next start.";
// Shown as the program ends after the user chose not to try again.
inline constexpr std::string_view kEndedWithoutPassword =
    "Fernshade! has ended because no password could be stored. Nothing has been set up yet: it will ask for a "
    "password again at its next start.";

struct FirstPasswordAnswer {
    std::string_view message;
    MessageIcon icon = MessageIcon::None;
    // The password is stored: the button is disabled and the dialog goes away.
    bool passwordSet = false;
    // The password could not be stored: the user may try again or end the program.
    bool mayQuit = false;
};

// Stores the new password; false (or an exception) when it could not be stored.
using PasswordSaver = std::function<bool(const std::string&)>;

// Both boxes are emptied whatever the answer. An empty box, or texts that
// differ in any way (letter case included), store nothing.
FirstPasswordAnswer setFirstPassword(const std::string& newPassword, const std::string& confirmation,
                                     const PasswordSaver& save);

}  // namespace fernshade
