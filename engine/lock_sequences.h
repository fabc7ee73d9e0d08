// The lock and unlock sequences: behind the program's own cover, or behind
// Windows' own workstation lock when the user prefers it.
#pragma once

#include "engine/engine_ports.h"
#include "engine/password_attempts.h"
#include "settings/settings.h"

namespace fernshade {

class ProtectionEngine;

inline constexpr unsigned kTickInterval = 1000;
inline constexpr unsigned kLockedTickInterval = 100;

struct LockSequencePorts {
    LogPort& log;
    CoverWindowPort& cover;
    SideActionsPort& sideActions;
    InputHookPort& hooks;
    LockPoliciesPort& policies;
    WorkstationLockPort& workstation;
};

class LockSequences final : public LockingPort {
public:
    LockSequences(const Settings& settings, LockSequencePorts ports, PasswordAttempts& attempts);
    void bind(ProtectionEngine& engine) { engine_ = &engine; }

    void lockComputer() override;
    void unlockComputer() override;
    void wrongCoverPassword() override { attempts_.wrongCoverPassword(); }

private:
    const Settings& settings_;
    LockSequencePorts ports_;
    PasswordAttempts& attempts_;
    ProtectionEngine* engine_ = nullptr;
};

}  // namespace fernshade
