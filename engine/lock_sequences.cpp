/*
 * Carries out the lock and unlock sequences through the ports, wrapping each port call in step(),
 * which turns an exception into a logged line and a false result. lockComputer() uses Windows' own
 * lock when DefaultLogoff is non-zero, else the cover. The cover path remembers which steps took
 * effect so that, when showCover() fails, it undoes only those. lockedTick() re-enforces the
 * policy values every tenth tick, and unlockComputer() tries every undo step and ends the password
 * run in the shared PasswordAttempts.
 */
#include "engine/lock_sequences.h"

namespace fernshade {

LockSequences::LockSequences(const Settings& settings, LockSequencePorts ports, PasswordAttempts& attempts)
    : settings_(settings), ports_(ports), attempts_(attempts) {}

// Failures are swallowed so a broken log can neither mark a step as failed nor abort a sequence.
void LockSequences::writeLog(const std::string& line) {
    try {
        ports_.log.writeLog(line);
    } catch (...) {
        // The log never stops a sequence.
    }
}

// For example, a throwing monitorOff() logs "LOCK STEP FAILED: MONITOR" and returns false.
bool LockSequences::step(const char* failedPrefix, const char* name, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (...) {
        writeLog(std::string(failedPrefix) + name);
        return false;
    }
}

void LockSequences::reportPolicies(const std::vector<std::string>& notSet) {
    for (const std::string& name : notSet) {
        // insert() reports a name only the first time in this lock, so a value that keeps failing
        // at each check is logged once. The set is cleared when a cover lock starts.
        if (policiesReported_.insert(name).second) writeLog(kPolicyNotSetPrefix + name);
    }
}

bool LockSequences::lockComputer() {
    // A side step that waits (a message box's loop) can let a tick in, and
    // that tick must not start a second lock over the first.
    if (locking_) return true;
    locking_ = true;
    // Resets locking_ on every way out, an exception included.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{locking_};
    // Windows' lock is always reported as a success; its failed steps are only logged.
    if (settings_.DefaultLogoff != 0) {
        lockBehindWindows();
        return true;
    }
    return lockBehindCover();
}

void LockSequences::lockBehindWindows() {
    writeLog("COMPUTER LOCKED");
    step(kLockStepFailedPrefix, "SOUND", [&] { ports_.sideActions.playActionSound(); });
    if (settings_.TurnOffMonitor == 1) step(kLockStepFailedPrefix, "MONITOR", [&] { ports_.sideActions.monitorOff(); });
    step(kLockStepFailedPrefix, "COMMAND", [&] { ports_.sideActions.executeFile(settings_.ActionLock); });
    step(kLockStepFailedPrefix, "WINDOWS LOCK", [&] { ports_.workstation.lockWorkStation(); });
}

bool LockSequences::lockBehindCover() {
    // Keys typed from here on reach the cover, never the desktop behind it.
    const bool blocked = step(kLockStepFailedPrefix, "INPUT BLOCK", [&] { ports_.hooks.blockKey(true); });
    writeLog("COMPUTER LOCKED");
    step(kLockStepFailedPrefix, "PICTURE", [&] { ports_.cover.loadLockBackground(); });
    step(kLockStepFailedPrefix, "LAST ATTEMPT", [&] { ports_.cover.setLastAttempt(""); });
    const bool cursorHidden = step(kLockStepFailedPrefix, "CURSOR", [&] { ports_.cover.showCursor(false); });
    const bool fastTicks = step(kLockStepFailedPrefix, "TIMER", [&] { ports_.cover.setTickInterval(kLockedTickInterval); });
    // Cleared before the policies are applied, so this lock reports afresh and its policy checks
    // count from zero.
    policiesReported_.clear();
    lockedTicks_ = 0;
    const bool policies = step(kLockStepFailedPrefix, "POLICIES", [&] { reportPolicies(ports_.policies.applyLockPolicies()); });
    step(kLockStepFailedPrefix, "SOUND", [&] { ports_.sideActions.playActionSound(); });
    // With TurnOffMonitor other than 1 the monitor is never switched off, so the undo never
    // switches it on.
    const bool monitorOff = settings_.TurnOffMonitor == 1 &&
                            step(kLockStepFailedPrefix, "MONITOR", [&] { ports_.sideActions.monitorOff(); });
    // The command line runs before the cover is up.
    step(kLockStepFailedPrefix, "COMMAND", [&] { ports_.sideActions.executeFile(settings_.ActionLock); });

    bool shown = false;
    // A throwing showCover() counts as a cover not shown.
    try {
        shown = ports_.cover.showCover();
    } catch (...) {
        shown = false;
    }
    if (shown) return true;

    // No cover: nothing of the lock may stay behind.
    step(kUnlockStepFailedPrefix, "COVER", [&] { ports_.cover.hideCover(); });
    if (policies) step(kUnlockStepFailedPrefix, "POLICIES", [&] { ports_.policies.clearLockPolicies(); });
    if (fastTicks) step(kUnlockStepFailedPrefix, "TIMER", [&] { ports_.cover.setTickInterval(kTickInterval); });
    if (cursorHidden) step(kUnlockStepFailedPrefix, "CURSOR", [&] { ports_.cover.showCursor(true); });
    if (monitorOff) step(kUnlockStepFailedPrefix, "MONITOR", [&] { ports_.sideActions.monitorOn(); });
    if (blocked) step(kUnlockStepFailedPrefix, "INPUT BLOCK", [&] { ports_.hooks.blockKey(false); });
    writeLog(kCoverNotShownLine);
    return false;
}

void LockSequences::lockedTick() {
    // At the 100 ms locked tick this checks the policies about once a second.
    if (++lockedTicks_ < kLockedTicksPerPolicyCheck) return;
    lockedTicks_ = 0;
    step(kLockStepFailedPrefix, "POLICIES", [&] { reportPolicies(ports_.policies.enforceLockPolicies()); });
}

// Every step is tried whatever the one before did: an unlock that stopped
// half-way could leave the keyboard blocked behind a hidden cover.
void LockSequences::unlockComputer() {
    writeLog("COMPUTER UNLOCKED");
    step(kUnlockStepFailedPrefix, "TIMER", [&] { ports_.cover.setTickInterval(kTickInterval); });
    step(kUnlockStepFailedPrefix, "PROMPT TIMER", [&] { ports_.cover.stopPromptTimer(); });
    step(kUnlockStepFailedPrefix, "PROMPT", [&] { ports_.cover.hidePrompt(); });
    step(kUnlockStepFailedPrefix, "INPUT BLOCK", [&] { ports_.hooks.blockKey(false); });
    step(kUnlockStepFailedPrefix, "POLICIES", [&] { ports_.policies.clearLockPolicies(); });
    step(kUnlockStepFailedPrefix, "COVER", [&] { ports_.cover.hideCover(); });
    step(kUnlockStepFailedPrefix, "CURSOR", [&] { ports_.cover.showCursor(true); });
    step(kUnlockStepFailedPrefix, "SOUND", [&] { ports_.sideActions.playActionSound(); });
    // Not a port call, so it runs outside step(): the failure count and the brake both restart.
    attempts_.endRunOfWrongPasswords();
    step(kUnlockStepFailedPrefix, "MONITOR", [&] { ports_.sideActions.monitorOn(); });  // whatever TurnOffMonitor says
    // The unlock command runs last, after the cover is gone and input is free.
    step(kUnlockStepFailedPrefix, "COMMAND", [&] { ports_.sideActions.executeFile(settings_.ActionUnlock); });
}

}  // namespace fernshade
