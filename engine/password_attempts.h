// Judging passwords outside the cover, and what wrong passwords do anywhere:
// each is logged and, with LogonSecurity on, counted toward a forced logoff.
#pragma once

#include <cstdint>
#include <string>

#include "engine/engine_ports.h"
#include "engine/guessing_brake.h"
#include "settings/settings.h"

namespace fernshade {

inline constexpr char kCancelAnswer[] = "Cancel";

struct PasswordAttemptsPorts {
    LogPort& log;
    CoverWindowPort& cover;
    SessionEndPort& sessionEnd;
    AccessPromptPort& prompt;
    PasswordCheckPort& password;
    InputHookPort& hooks;
};

class PasswordAttempts {
public:
    PasswordAttempts(const Settings& settings, PasswordAttemptsPorts ports);
    // Wrong password typed on the cover. Throws when the forced logoff fails;
    // the state handler then keeps the cover up.
    void wrongCoverPassword();
    // The access prompt before a guarded tray command: true when the right
    // password was typed. Nothing escapes it.
    bool askAccessPassword() noexcept;
    // An unlock or a right password: the next wrong one starts a new run.
    void endRunOfWrongPasswords();

    // Wrong passwords since the last right one or unlock, both places together.
    std::int32_t failedPasswords = 0;
    // The same run, counted whatever LogonSecurity says: it slows the checks.
    GuessingBrake brake;

private:
    void wrongAccessPassword();

    const Settings& settings_;
    PasswordAttemptsPorts ports_;
};

}  // namespace fernshade
