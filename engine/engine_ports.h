// What the protection engine asks of the rest of the program. Each boundary is
// its own small interface so that tests can record exactly what the engine did,
// and in which order. A port may throw: the state handlers keep their state then.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fernshade {

// Presence polling over the Bluetooth layer.
class PresencePort {
public:
    virtual ~PresencePort() = default;
    // 1 when a chosen phone was in the last search pass (or none is chosen), else 0.
    virtual int isPhoneNear() = 0;
    virtual void startPhoneSearch() = 0;
    virtual void stopPhoneSearch() = 0;
    virtual bool hasChosenPhones() const = 0;
    // True while the pass behind the last answer 1 is consumed and no newer
    // pass has come: a "not near" then means "not asked again yet".
    virtual bool awaitingPass() const { return false; }
};

// Every page of a chosen phone that the Bluetooth layer ends, for the
// presence history: the user's own figures behind the lock delay.
class PageHistoryPort {
public:
    virtual ~PageHistoryPort() = default;
    // The chosen phones, whenever the phones to page are set.
    virtual void setPhones(const std::vector<std::string>& addresses) = 0;
    // Any thread. `address` is the phone's address as the program gave it;
    // `took` is how long the page ran (the answer time when it answered).
    virtual void recordPage(const std::string& address, bool answered, std::chrono::milliseconds took,
                            std::chrono::steady_clock::time_point endedAt) = 0;
};

// The control interface of the input hook library.
class InputHookPort {
public:
    virtual ~InputHookPort() = default;
    virtual void listenOnMouseNow(bool on) = 0;
    virtual bool getActivity() = 0;
    virtual void blockKey(bool on) = 0;
};

enum class TrayItem { Exit, Settings, Inactive, Active, Lock };

// The tray icon and its menu.
class TrayPort {
public:
    virtual ~TrayPort() = default;
    virtual void enableItem(TrayItem item, bool enabled) = 0;
    virtual void checkItem(TrayItem item, bool checked) = 0;
    // true: closed padlock (protection working), false: open padlock.
    virtual void changeIcon(bool iconOn) = 0;
};

// The cover window as the engine sees it.
class CoverPort {
public:
    virtual ~CoverPort() = default;
    // Windows' own lock screen or a secure desktop has the input.
    virtual bool isDesktopLocked() = 0;
    virtual void allwaysOnTop() = 0;
    virtual void focusCover() = 0;
    virtual void moveBackground() = 0;
    virtual std::string passwordText() = 0;
    virtual void clearPasswordText() = 0;
};

// The lock and unlock sequences and the wrong-password rule of the cover.
class LockingPort {
public:
    virtual ~LockingPort() = default;
    // false: the cover could not be shown, and nothing of the lock was left in place.
    virtual bool lockComputer() = 0;
    virtual void unlockComputer() = 0;
    virtual void wrongCoverPassword() = 0;
    // Every tick while the cover is up.
    virtual void lockedTick() {}
};

// Checks a typed password against the stored one.
class PasswordCheckPort {
public:
    virtual ~PasswordCheckPort() = default;
    virtual bool isUserPassword(const std::string& typed) = 0;
};

// Stores the setting that says whether protection is on at the next start.
class ActiveSettingPort {
public:
    virtual ~ActiveSettingPort() = default;
    virtual void saveActive(std::int32_t active) = 0;
};

// The security log: one dated line per event, failures silent.
class LogPort {
public:
    virtual ~LogPort() = default;
    virtual void writeLog(std::string_view event) = 0;
};

// The cover window as the lock and unlock sequences drive it.
class CoverWindowPort {
public:
    virtual ~CoverWindowPort() = default;
    // Starts loading the picture and returns at once: the picture appears on
    // the cover when it is ready.
    virtual void loadLockBackground() = 0;
    // The warning label above the password prompt.
    virtual void setLastAttempt(const std::string& text) = 0;
    // One step of Windows' cursor display count.
    virtual void showCursor(bool show) = 0;
    // The engine's tick (Timer1): 100 ms while locked, 1000 ms otherwise.
    virtual void setTickInterval(unsigned milliseconds) = 0;
    // Topmost over the whole desktop, shown, and the screen saver kept off.
    // false: the cover is not up.
    virtual bool showCover() = 0;
    virtual void hideCover() = 0;
    // The password prompt and its 15-second timer.
    virtual void stopPromptTimer() = 0;
    virtual void hidePrompt() = 0;
};

// Sound, monitor and command lines around a lock.
class SideActionsPort {
public:
    virtual ~SideActionsPort() = default;
    virtual void playActionSound() = 0;
    virtual void monitorOff() = 0;
    virtual void monitorOn() = 0;
    // Asks the shell to open the command line; empty runs nothing.
    virtual void executeFile(const std::string& commandLine) = 0;
};

// Windows' own workstation lock.
class WorkstationLockPort {
public:
    virtual ~WorkstationLockPort() = default;
    virtual void lockWorkStation() = 0;
};

// Writes the four policy values that switch off Windows' ways around the cover.
// The names returned are those of values that could not be set.
class LockPoliciesPort {
public:
    virtual ~LockPoliciesPort() = default;
    virtual std::vector<std::string> applyLockPolicies() = 0;
    virtual void clearLockPolicies() = 0;
    // While locked: sets again any value changed since the lock.
    virtual std::vector<std::string> enforceLockPolicies() { return {}; }
};

// Logs the Windows user off by force. Throws when Windows refuses.
class SessionEndPort {
public:
    virtual ~SessionEndPort() = default;
    virtual void forcedLogoff() = 0;
};

// The access prompt: returns the text typed, or "Cancel".
class AccessPromptPort {
public:
    virtual ~AccessPromptPort() = default;
    virtual std::string showAccessPrompt() = 0;
    // A message box with the information icon; returns when it is closed.
    virtual void showInformation(const std::string& text) = 0;
    // Lets `milliseconds` pass before a typed password is checked, the
    // program's windows still answering.
    virtual void waitBeforeCheck(std::uint32_t milliseconds) { (void)milliseconds; }
};

}  // namespace fernshade
