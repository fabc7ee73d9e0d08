/*
 * Counts wrong passwords from the cover and from the access prompt into one run, shared with the
 * guessing brake, and logs each one. With LogonSecurity equal to 1, reaching LogonAttempts forces
 * a logoff. askAccessPassword() stops mouse listening, shows the prompt, waits when the brake
 * asks, checks the answer, and wipes the typed text before listening resumes. The cover path lets
 * port errors reach its caller; the prompt path swallows each one.
 */
#include "engine/password_attempts.h"

#include <limits>

#include "security/password_text.h"

namespace fernshade {

namespace {

constexpr char kPasswordFailed[] = "FERNSHADE! PASSWORD FAILED";
constexpr char kPasswordFailedLoggingOut[] = "FERNSHADE! PASSWORD FAILED LOGGING OUT";

template <class Step>
void ignoringErrors(Step step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

}  // namespace

PasswordAttempts::PasswordAttempts(const Settings& settings, PasswordAttemptsPorts ports)
    : settings_(settings), ports_(ports) {}

void PasswordAttempts::wrongCoverPassword() {
    // The brake counts even with LogonSecurity off.
    brake.wrongPassword();
    ports_.log.writeLog(kPasswordFailed);
    if (settings_.LogonSecurity != 1) return;
    ++failedPasswords;
    // Only equality triggers, so with LogonAttempts 3 the third wrong password logs off. If the
    // logoff throws, the exception leaves here and the warning below is skipped.
    if (failedPasswords == settings_.LogonAttempts) {
        ports_.cover.setLastAttempt("Logoff!");
        ports_.log.writeLog(kPasswordFailedLoggingOut);
        ports_.sessionEnd.forcedLogoff();
    }
    // Widened so a count at the int32 maximum cannot overflow. With LogonAttempts 3, the second
    // wrong password shows the last-attempt warning.
    if (static_cast<std::int64_t>(settings_.LogonAttempts) == static_cast<std::int64_t>(failedPasswords) + 1) {
        ports_.cover.setLastAttempt("Last logon attempt before logoff!");
    }
}

void PasswordAttempts::wrongAccessPassword() {
    brake.wrongPassword();
    ignoringErrors([&] { ports_.log.writeLog(kPasswordFailed); });
    if (settings_.LogonSecurity != 1) {
        ignoringErrors([&] { ports_.prompt.showInformation("Incorrect password!"); });
        return;
    }
    ++failedPasswords;
    // With LogonAttempts 3, the first wrong password shows 2 left, the second the "only one" text,
    // and the third shows 0 and then logs off.
    const std::int64_t left = static_cast<std::int64_t>(settings_.LogonAttempts) - failedPasswords;
    // The count is shown as a 16-bit number; one that does not fit shows nothing.
    if (left >= std::numeric_limits<std::int16_t>::min() && left <= std::numeric_limits<std::int16_t>::max()) {
        ignoringErrors([&] {
            ports_.prompt.showInformation(
                left == 1 ? std::string("Incorrect password! Only one log in attempt left, before login out the user!")
                          : "Incorrect password! Number of log in attempt left: " + std::to_string(left));
        });
    }
    if (failedPasswords == settings_.LogonAttempts) {
        ignoringErrors([&] { ports_.log.writeLog(kPasswordFailedLoggingOut); });
        ignoringErrors([&] { ports_.sessionEnd.forcedLogoff(); });
    }
}

void PasswordAttempts::endRunOfWrongPasswords() {
    failedPasswords = 0;
    brake.reset();
}

bool PasswordAttempts::askAccessPassword() noexcept {
    bool accepted = false;
    ignoringErrors([&] { ports_.hooks.listenOnMouseNow(false); });
    std::string entered;
    bool answered = false;
    ignoringErrors([&] {
        entered = ports_.prompt.showAccessPrompt();
        answered = true;
    });
    if (answered) {
        // After a run of wrong passwords the check waits; Cancel is no guess.
        if (entered != kCancelAnswer && brake.waitBeforeCheckMs() > 0)
            ignoringErrors([&] { ports_.prompt.waitBeforeCheck(brake.waitBeforeCheckMs()); });
        bool right = false;
        // If the check throws, `right` stays false and any answer other than Cancel counts as
        // wrong.
        ignoringErrors([&] { right = ports_.password.isUserPassword(entered); });
        if (right) {
            endRunOfWrongPasswords();
            accepted = true;
        } else if (entered != kCancelAnswer) {
            wrongAccessPassword();
        }
    }
    // Reached on every path; when the prompt threw, `entered` is still empty.
    wipePassword(entered);
    ignoringErrors([&] { ports_.hooks.listenOnMouseNow(true); });
    return accepted;
}

}  // namespace fernshade
