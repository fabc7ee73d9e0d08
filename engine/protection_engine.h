// The protection state machine: four states driven by the one-second tick and
// by a few user commands. Every effect goes through the ports of engine_ports.h.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/engine_ports.h"
#include "engine/protection_types.h"
#include "settings/settings.h"

namespace fernshade {

struct EnginePorts {
    PresencePort& presence;
    InputHookPort& hooks;
    TrayPort& tray;
    CoverPort& cover;
    LockingPort& locking;
    PasswordCheckPort& password;
    ActiveSettingPort& activeSetting;
};

class ProtectionEngine {
public:
    ProtectionEngine(const Settings& settings, EnginePorts ports);

    // Start-up's last say on the state: from the setting Active.
    void enterInitialState();

    // One tick of Timer1.
    void tick();

    void dispatchEvent(StateEvent event);
    ProtectionState handleInactive(StateEvent event);
    ProtectionState handleActive(StateEvent event);
    ProtectionState handleLocked(StateEvent event);
    ProtectionState handleActiveManually(StateEvent event);

    std::int16_t lockDelayTicks() const;
    std::int16_t unlockDelayTicks() const;
    void resetPresenceCounters();
    void startInactivityWatch();

    // A window of the program waits for the user: ticks only hold the
    // inactivity count at zero until it closes.
    void dialogOpened();
    void dialogClosed();
    // The access prompt: `ask` runs with the dialog open, whatever it does.
    bool withDialogOpen(const std::function<bool()>& ask);
    // The settings window has closed: idle time is watched again where it matters.
    void settingsClosed();

    // The program reads these and moves them only through the operations above;
    // tests set a count directly to start from it.
    ProtectionState protectionState = ProtectionState::INACTIVE;
    std::int32_t pauseTicks = 0;
    bool dialogOpen = false;
    std::int16_t absentTicks = 0;
    std::int16_t presentTicks = 0;
    std::int32_t idleTicks = 0;
    std::int32_t inactiveTicks = 0;
    // Locked ticks since the last pass that held a chosen phone.
    std::int32_t ticksSincePhonePass = 0;

private:
    ProtectionState activeTick();
    ProtectionState activeManuallyTick();
    ProtectionState activeManuallyActivity(bool inputSeen);
    ProtectionState stateAfterLock() const;
    // The sequences, each starting a new count of the ticks that end what it begins.
    bool lock();
    void unlock();
    void showInactiveMenu();

    const Settings& settings_;
    EnginePorts ports_;
};

// How long a run of present ticks outlasts the wait for the next search pass:
// passes come about once a second, locked ticks ten times as often.
inline constexpr std::int32_t kPassGapTicks = 15;

std::int16_t lockDelayTicksFor(std::int32_t lockTimePhone);
std::int16_t unlockDelayTicksFor(std::int32_t unlockTimePhone);

}  // namespace fernshade
