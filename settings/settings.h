// The settings in use while the program runs (currentSettings): the fields of the
// stored record plus the four free-text settings kept in side files.
#pragma once

#include <cstdint>
#include <string>

namespace fernshade {

struct Settings {
    std::int32_t OperationMode = 0;
    std::int32_t LockTimePhone = 5;
    std::int32_t UnlockTimePhone = 0;
    std::int32_t LockInactivityPhone = 5;
    std::int32_t LockInactivity = 5;
    std::int32_t BluetoothAccess = 1;
    std::int32_t ScheduleLock = 0;
    std::int32_t ScheduleUnLock = 0;
    std::int32_t SLockHour = 12;
    std::int32_t SLockMin = 30;
    std::int32_t SUnLockHour = 17;
    std::int32_t SUnLockMin = 0;
    std::int32_t Optimize = 0;
    std::int32_t LogonSecurity = 0;
    std::int32_t LogonAttempts = 3;
    std::int32_t DefaultLogoff = 0;
    std::int32_t Access = 0;
    std::int32_t Active = 1;
    std::int32_t Background = 0;
    std::int32_t Inquiry = 0;  // "hide process" (the window's chHide), under its name in the record
    std::int32_t TurnOffMonitor = 0;
    std::int32_t PlaySound = 0;

    std::string SoundPath;
    std::string ActionLock;
    std::string ActionUnlock;
    std::string BackgroundPath;
    // "Keep a presence log": a side file ("1" when on), not in the record.
    std::int32_t KeepPresenceLog = 0;
};

}  // namespace fernshade
