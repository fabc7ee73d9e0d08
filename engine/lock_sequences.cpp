#include "engine/lock_sequences.h"

#include "engine/protection_engine.h"

namespace fernshade {

LockSequences::LockSequences(const Settings& settings, LockSequencePorts ports, PasswordAttempts& attempts)
    : settings_(settings), ports_(ports), attempts_(attempts) {}

void LockSequences::lockComputer() {
    ports_.log.writeLog("COMPUTER LOCKED");
    if (settings_.DefaultLogoff != 0) {
        ports_.sideActions.playActionSound();
        if (settings_.TurnOffMonitor == 1) ports_.sideActions.monitorOff();
        ports_.sideActions.executeFile(settings_.ActionLock);
        ports_.workstation.lockWorkStation();
        return;
    }
    ports_.cover.loadLockBackground();
    ports_.cover.setLastAttempt("");
    ports_.cover.showCursor(false);
    ports_.cover.setTimer1Interval(kLockedTickInterval);
    ports_.hooks.blockKey(true);
    ports_.policies.applyLockPolicies();
    if (engine_) engine_->presentTicks = 0;
    ports_.sideActions.playActionSound();
    if (settings_.TurnOffMonitor == 1) ports_.sideActions.monitorOff();
    // The command line runs before the cover is up.
    ports_.sideActions.executeFile(settings_.ActionLock);
    ports_.cover.showCover();
}

void LockSequences::unlockComputer() {
    ports_.log.writeLog("COMPUTER UNLOCKED");
    ports_.cover.setTimer1Interval(kTickInterval);
    ports_.cover.stopPromptTimer();
    ports_.cover.hidePrompt();
    ports_.hooks.blockKey(false);
    ports_.policies.clearLockPolicies();
    if (engine_) engine_->absentTicks = 0;
    ports_.cover.hideCover();
    ports_.cover.showCursor(true);
    ports_.sideActions.playActionSound();
    attempts_.failedPasswords = 0;
    attempts_.brake.reset();
    ports_.sideActions.monitorOn();  // whatever TurnOffMonitor says
    ports_.sideActions.executeFile(settings_.ActionUnlock);
}

}  // namespace fernshade
