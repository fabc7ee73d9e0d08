// The lock and unlock sequences: behind the program's own cover, or behind
// Windows' own workstation lock when the user prefers it.
//
// A lock is all or nothing. Input is blocked before anything that can take
// time; a side step that fails (the picture, the sound, a command line, a
// policy value) is skipped and logged, and the cover still comes up. When the
// cover itself cannot be shown, every step already done is undone and the
// workstation stays open: a blocked keyboard with nothing to type into would
// lock the user out.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_ports.h"
#include "engine/password_attempts.h"
#include "settings/settings.h"

namespace fernshade {

inline constexpr unsigned kTickInterval = 1000;
inline constexpr unsigned kLockedTickInterval = 100;
// Locked ticks between two checks of the policy values.
inline constexpr int kLockedTicksPerPolicyCheck = 10;

inline constexpr char kCoverNotShownLine[] = "LOCK FAILED: COVER NOT SHOWN";
inline constexpr char kLockStepFailedPrefix[] = "LOCK STEP FAILED: ";
inline constexpr char kUnlockStepFailedPrefix[] = "UNLOCK STEP FAILED: ";
inline constexpr char kPolicyNotSetPrefix[] = "POLICY NOT SET: ";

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

    bool lockComputer() override;
    void unlockComputer() override;
    void wrongCoverPassword() override { attempts_.wrongCoverPassword(); }
    void lockedTick() override;

private:
    bool lockBehindCover();
    void lockBehindWindows();
    // One step of a sequence: false when it failed, which the log then says.
    bool step(const char* failedPrefix, const char* name, const std::function<void()>& action);
    void writeLog(const std::string& line);
    // Each value that cannot be set is logged once per lock.
    void reportPolicies(const std::vector<std::string>& notSet);

    const Settings& settings_;
    LockSequencePorts ports_;
    PasswordAttempts& attempts_;
    bool locking_ = false;
    int lockedTicks_ = 0;
    std::set<std::string> policiesReported_;
};

}  // namespace fernshade
