/*
 * Runs the four-state protection machine. tick skips seconds while the desktop is locked, while a
 * pause runs out or while a dialog waits. After that, dispatchEvent hands the event to the current
 * state's handler and installs the state it returns. Counters on the engine carry progress from
 * tick to tick. The settings are read live through a reference, and every effect goes through the
 * ports.
 */
#include "engine/protection_engine.h"

#include <array>
#include <string>

#include "security/password_text.h"

namespace fernshade {

const char* stateName(ProtectionState state) {
    switch (state) {
    case ProtectionState::INACTIVE: return "INACTIVE";
    case ProtectionState::ACTIVE: return "ACTIVE";
    case ProtectionState::LOCKED: return "LOCKED";
    case ProtectionState::ACTIVE_MANUALLY: return "ACTIVE_MANUALLY";
    }
    return "UNKNOWN";
}

// LockTimePhone is an index into the table: 3 gives 20 absent ticks before a lock, and any value
// outside 0 to 9 gives 30 instead of reading past the table.
std::int16_t lockDelayTicksFor(std::int32_t lockTimePhone) {
    static constexpr std::array<std::int16_t, 10> kTicks{5, 10, 15, 20, 30, 48, 60, 80, 120, 192};
    if (lockTimePhone >= 0 && lockTimePhone < static_cast<std::int32_t>(kTicks.size()))
        return kTicks[static_cast<std::size_t>(lockTimePhone)];
    return 30;
}

// Same scheme as the lock table: index 0 gives 1 present tick, and any value outside 0 to 9 gives
// 2.
std::int16_t unlockDelayTicksFor(std::int32_t unlockTimePhone) {
    static constexpr std::array<std::int16_t, 10> kTicks{1, 2, 5, 10, 15, 20, 25, 30, 40, 50};
    if (unlockTimePhone >= 0 && unlockTimePhone < static_cast<std::int32_t>(kTicks.size()))
        return kTicks[static_cast<std::size_t>(unlockTimePhone)];
    return 2;
}

ProtectionEngine::ProtectionEngine(const Settings& settings, EnginePorts ports)
    : settings_(settings), ports_(ports) {}

std::int16_t ProtectionEngine::lockDelayTicks() const {
    return lockDelayTicksFor(settings_.LockTimePhone);
}

std::int16_t ProtectionEngine::unlockDelayTicks() const {
    return unlockDelayTicksFor(settings_.UnlockTimePhone);
}

// Run whenever a phone is seen. The mouse hook stays on only in Optimize mode, because that mode's
// idle count needs input events.
void ProtectionEngine::resetPresenceCounters() {
    idleTicks = 0;
    absentTicks = 0;
    ports_.hooks.listenOnMouseNow(settings_.Optimize == 1);
}

void ProtectionEngine::startInactivityWatch() {
    ports_.hooks.listenOnMouseNow(true);
    inactiveTicks = 0;
}

void ProtectionEngine::dialogOpened() { dialogOpen = true; }

void ProtectionEngine::dialogClosed() { dialogOpen = false; }

// The guard's destructor closes the dialog both on return and when ask throws, so a throw cannot
// leave tick stuck at its dialogOpen return.
bool ProtectionEngine::withDialogOpen(const std::function<bool()>& ask) {
    dialogOpened();
    struct Closed {
        ProtectionEngine& engine;
        ~Closed() { engine.dialogClosed(); }
    } closed{*this};
    return ask();
}

// Turns the mouse hook back on where input is watched, undoing settingsCommand's shutdown. In
// Optimize ACTIVE, idleTicks also restarts, so the phone is next asked after 30 quiet ticks.
void ProtectionEngine::settingsClosed() {
    if (protectionState == ProtectionState::ACTIVE_MANUALLY) ports_.hooks.listenOnMouseNow(true);
    if (protectionState == ProtectionState::ACTIVE && settings_.Optimize == 1) {
        ports_.hooks.listenOnMouseNow(true);
        idleTicks = 0;
    }
    if (ports_.presence.hasChosenPhones() && protectionState == ProtectionState::ACTIVE) ports_.tray.changeIcon(true);
}

// presentTicks restarts so that LOCKED counts its unlock delay from zero. A false result means no
// lock came, and callers then stay unlocked.
bool ProtectionEngine::lock() {
    presentTicks = 0;
    return ports_.locking.lockComputer();
}

void ProtectionEngine::unlock() {
    ports_.locking.unlockComputer();
    absentTicks = 0;
}

void ProtectionEngine::showInactiveMenu() {
    ports_.tray.enableItem(TrayItem::Inactive, false);
    ports_.tray.enableItem(TrayItem::Active, true);
    ports_.tray.enableItem(TrayItem::Lock, false);
}

// ACTIVE leaves the tray as it stands. INACTIVE turns mouse listening off and shows the inactive
// menu and icon.
void ProtectionEngine::enterInitialState() {
    if (settings_.Active == 1) {
        protectionState = ProtectionState::ACTIVE;
        resetPresenceCounters();
        return;
    }
    protectionState = ProtectionState::INACTIVE;
    ports_.hooks.listenOnMouseNow(false);
    showInactiveMenu();
    ports_.tray.changeIcon(false);
}

void ProtectionEngine::tick() {
    // While the desktop is locked, each tick resets the pause to 5 and nothing else runs, so the
    // pause only starts counting down once the desktop unlocks.
    if (ports_.cover.isDesktopLocked()) {
        pauseTicks = 5;
        return;
    }
    // From 5, the next ticks leave 4, 3, 2, 1 and then -1, and all of them are skipped. The sixth
    // tick after the unlock reaches the state machine.
    if (pauseTicks > 0) {
        // -1 tells the next ACTIVE tick that a pause has just ended.
        pauseTicks = pauseTicks == 1 ? -1 : pauseTicks - 1;
        return;
    }
    if (dialogOpen) {
        inactiveTicks = 0;
        return;
    }
    dispatchEvent(StateEvent::tick());

    // Tested after the tick's transition, so a tick that has just entered ACTIVE_MANUALLY already
    // gets its activity event.
    if (protectionState == ProtectionState::ACTIVE_MANUALLY ||
        (protectionState == ProtectionState::ACTIVE && settings_.Optimize == 1)) {
        dispatchEvent(StateEvent::activity(ports_.hooks.getActivity()));
    }
    if (protectionState == ProtectionState::LOCKED) {
        ports_.locking.lockedTick();
        ports_.cover.allwaysOnTop();
        ports_.cover.focusCover();
        if (settings_.Background == 1) ports_.cover.moveBackground();
    }
}

void ProtectionEngine::dispatchEvent(StateEvent event) {
    switch (protectionState) {
    case ProtectionState::INACTIVE: protectionState = handleInactive(event); break;
    case ProtectionState::ACTIVE: protectionState = handleActive(event); break;
    case ProtectionState::LOCKED: protectionState = handleLocked(event); break;
    case ProtectionState::ACTIVE_MANUALLY: protectionState = handleActiveManually(event); break;
    }
}

// A failure here can only be the phone search refusing to start, and that
// ends the program on its own, so nothing is caught.
ProtectionState ProtectionEngine::handleInactive(StateEvent event) {
    // Only ACTIVATE leaves INACTIVE. It starts the search, flips the tray to the active menu,
    // resets the counters and saves Active=1.
    if (event.code == EventCode::COMMAND && event.arg == static_cast<std::int16_t>(Command::ACTIVATE)) {
        ports_.presence.startPhoneSearch();
        ports_.tray.enableItem(TrayItem::Inactive, true);
        ports_.tray.enableItem(TrayItem::Active, false);
        ports_.tray.enableItem(TrayItem::Lock, true);
        if (ports_.presence.hasChosenPhones()) ports_.tray.changeIcon(true);
        resetPresenceCounters();
        ports_.activeSetting.saveActive(1);
        return ProtectionState::ACTIVE;
    }
    return ProtectionState::INACTIVE;
}

ProtectionState ProtectionEngine::stateAfterLock() const {
    return settings_.DefaultLogoff == 1 ? ProtectionState::ACTIVE_MANUALLY : ProtectionState::LOCKED;
}

// In Optimize mode, the phone is asked only once 30 ticks pass with no input resetting idleTicks.
// After a pause, the first absent tick only clears the -1 marker, so no lock fires on it, though
// absentTicks still grows. At the lock delay the count clears and a lock is tried; a failed lock
// keeps ACTIVE.
ProtectionState ProtectionEngine::activeTick() {
    if (settings_.Optimize == 1) {
        ++idleTicks;
        if (idleTicks < 30) return ProtectionState::ACTIVE;
    }
    if (ports_.presence.isPhoneNear() == 1) {
        resetPresenceCounters();
        return ProtectionState::ACTIVE;
    }
    ++absentTicks;
    if (pauseTicks == -1) {
        pauseTicks = 0;
        return ProtectionState::ACTIVE;
    }
    if (absentTicks >= lockDelayTicks()) {
        absentTicks = 0;
        if (!lock()) return ProtectionState::ACTIVE;
        return stateAfterLock();
    }
    return ProtectionState::ACTIVE;
}

// Port exceptions are swallowed and keep ACTIVE. LOCK_NOW ignores absentTicks, and an activity
// event with input seen resets both the idle and absent counts.
ProtectionState ProtectionEngine::handleActive(StateEvent event) {
    try {
        switch (event.code) {
        case EventCode::TICK: return activeTick();
        case EventCode::COMMAND:
            if (event.arg == static_cast<std::int16_t>(Command::INACTIVATE)) {
                ports_.presence.stopPhoneSearch();
                showInactiveMenu();
                ports_.tray.changeIcon(false);
                ports_.activeSetting.saveActive(0);
                return ProtectionState::INACTIVE;
            }
            if (event.arg == static_cast<std::int16_t>(Command::LOCK_NOW)) {
                if (!lock()) return ProtectionState::ACTIVE;
                return stateAfterLock();
            }
            break;
        case EventCode::ACTIVITY:
            if (event.arg == 1) {
                idleTicks = 0;
                absentTicks = 0;
            }
            break;
        }
    } catch (...) {
    }
    return ProtectionState::ACTIVE;
}

// Unlocking needs a run of unlockDelayTicks counted ticks. A tick without the phone keeps the run
// only if one has begun, a search pass is awaited, and no more than 15 such ticks have passed
// since the phone was last seen; the 16th breaks it. These gap ticks count toward the run too.
// With UnlockTimePhone 2, the fifth counted tick clears the prompt, unlocks and returns ACTIVE.
ProtectionState ProtectionEngine::handleLocked(StateEvent event) {
    try {
        if (event.code == EventCode::TICK) {
            if (ports_.presence.isPhoneNear() == 1) {
                ticksSincePhonePass = 0;
            } else if (presentTicks == 0 || !ports_.presence.awaitingPass() ||
                       ++ticksSincePhonePass > kPassGapTicks) {
                // A pass without the phone, or none for too long, breaks the run.
                presentTicks = 0;
                ticksSincePhonePass = 0;
                return ProtectionState::LOCKED;
            }
            ++presentTicks;
            if (presentTicks < unlockDelayTicks()) return ProtectionState::LOCKED;
            ports_.cover.clearPasswordText();
            unlock();
            resetPresenceCounters();
            return ProtectionState::ACTIVE;
        }
        // Only Enter on the cover's field checks the password. The typed copy is wiped on both
        // paths, and a rethrown failure ends in the outer catch with the state staying LOCKED. A
        // right password unlocks into ACTIVE_MANUALLY with the inactivity watch running.
        if (event.code == EventCode::COMMAND &&
            event.arg == static_cast<std::int16_t>(Command::PASSWORD_KEY) && event.key == kEnterKey) {
            std::string typed = ports_.cover.passwordText();
            bool right = false;
            try {
                right = ports_.password.isUserPassword(typed);
            } catch (...) {
                wipePassword(typed);
                throw;
            }
            wipePassword(typed);
            if (right) {
                unlock();
                startInactivityWatch();
                ports_.cover.clearPasswordText();
                return ProtectionState::ACTIVE_MANUALLY;
            }
            ports_.locking.wrongCoverPassword();
            ports_.cover.clearPasswordText();
        }
    } catch (...) {
    }
    return ProtectionState::LOCKED;
}

// In Optimize mode, clearing idleTicks when no phone is near means the next phone check waits
// another 30 quiet ticks. A near phone returns to ACTIVE.
ProtectionState ProtectionEngine::activeManuallyTick() {
    if (settings_.Optimize == 1) {
        ++idleTicks;
        if (idleTicks < 30) return ProtectionState::ACTIVE_MANUALLY;
    }
    if (ports_.presence.isPhoneNear() == 1) {
        resetPresenceCounters();
        return ProtectionState::ACTIVE;
    }
    idleTicks = 0;
    return ProtectionState::ACTIVE_MANUALLY;
}

// Input resets the inactivity count, and resets idleTicks only below 30, so a phone check already
// due is not put off. Silent events count up to LockInactivityPhone × 60: with 2, the 120th locks,
// and a setting of 0 or less locks on the first.
ProtectionState ProtectionEngine::activeManuallyActivity(bool inputSeen) {
    if (inputSeen) {
        inactiveTicks = 0;
        if (idleTicks < 30) idleTicks = 0;
        return ProtectionState::ACTIVE_MANUALLY;
    }
    // Widened so that a large setting cannot overflow the product.
    const std::int64_t limit = static_cast<std::int64_t>(settings_.LockInactivityPhone) * 60;
    if (static_cast<std::int64_t>(inactiveTicks) + 1 < limit) {
        ++inactiveTicks;
        return ProtectionState::ACTIVE_MANUALLY;
    }
    ++inactiveTicks;
    if (!lock()) {
        // No cover came: the watch starts again rather than retrying every second.
        startInactivityWatch();
        return ProtectionState::ACTIVE_MANUALLY;
    }
    // After a lock, DefaultLogoff 1 restarts the watch and stays ACTIVE_MANUALLY. Otherwise
    // listening stays off and LOCKED follows.
    ports_.hooks.listenOnMouseNow(false);
    if (settings_.DefaultLogoff == 1) {
        startInactivityWatch();
        return ProtectionState::ACTIVE_MANUALLY;
    }
    return ProtectionState::LOCKED;
}

// Unlike in ACTIVE, INACTIVATE and LOCK_NOW here also turn mouse listening off. Exceptions are
// swallowed and keep ACTIVE_MANUALLY.
ProtectionState ProtectionEngine::handleActiveManually(StateEvent event) {
    try {
        switch (event.code) {
        case EventCode::TICK: return activeManuallyTick();
        case EventCode::COMMAND:
            if (event.arg == static_cast<std::int16_t>(Command::INACTIVATE)) {
                ports_.presence.stopPhoneSearch();
                ports_.hooks.listenOnMouseNow(false);
                showInactiveMenu();
                ports_.tray.changeIcon(false);
                ports_.activeSetting.saveActive(0);
                return ProtectionState::INACTIVE;
            }
            if (event.arg == static_cast<std::int16_t>(Command::LOCK_NOW)) {
                ports_.hooks.listenOnMouseNow(false);
                if (!lock()) {
                    startInactivityWatch();
                    return ProtectionState::ACTIVE_MANUALLY;
                }
                if (settings_.DefaultLogoff == 1) {
                    startInactivityWatch();
                    return ProtectionState::ACTIVE_MANUALLY;
                }
                return ProtectionState::LOCKED;
            }
            break;
        case EventCode::ACTIVITY: return activeManuallyActivity(event.arg != 0);
        }
    } catch (...) {
    }
    return ProtectionState::ACTIVE_MANUALLY;
}

}  // namespace fernshade
