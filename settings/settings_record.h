// The settings file settings.txt: one record of 90 bytes, 23 signed
// little-endian fields packed without padding.
#pragma once

#include <array>
#include <cstdint>
#include "platform/file_system.h"
#include <string_view>

#include "settings/settings.h"

namespace fernshade {

inline constexpr std::size_t kSettingsRecordSize = 90;

// Value-initialised it is all zeros, like the buffer of the main window before
// anything was read; defaultSettingsRecord() gives the defaults of a fresh install.
struct SettingsRecord {
    std::int32_t OperationMode = 0;        // offset 0
    std::int32_t LockTimePhone = 0;        // 4
    std::int32_t UnlockTimePhone = 0;      // 8
    std::int32_t LockInactivityPhone = 0;  // 12
    std::int32_t LockInactivity = 0;       // 16
    std::int32_t BluetoothAccess = 0;      // 20
    std::int32_t ScheduleLock = 0;         // 24
    std::int32_t ScheduleUnLock = 0;       // 28
    std::int32_t SLockHour = 0;            // 32
    std::int32_t SLockMin = 0;             // 36
    std::int32_t SUnLockHour = 0;          // 40
    std::int32_t SUnLockMin = 0;           // 44
    std::int32_t Optimize = 0;             // 48
    std::int32_t LogonSecurity = 0;        // 52
    std::int32_t LogonAttempts = 0;        // 56
    std::int32_t DefaultLogoff = 0;        // 60
    std::int32_t Access = 0;               // 64
    std::int32_t Active = 0;               // 68
    std::int32_t Background = 0;           // 72
    std::int32_t Inquiry = 0;              // 76: "hide process"; the name is the file's
    std::int16_t FirstRun = 0;             // 80
    std::int32_t TurnOffMonitor = 0;       // 82
    std::int32_t PlaySound = 0;            // 86

    bool operator==(const SettingsRecord&) const = default;
};

using SettingsRecordBytes = std::array<std::uint8_t, kSettingsRecordSize>;

SettingsRecord defaultSettingsRecord();

SettingsRecordBytes encodeSettingsRecord(const SettingsRecord& record);
SettingsRecord decodeSettingsRecord(const SettingsRecordBytes& bytes);

// The record as the writer stores it: OperationMode 0, BluetoothAccess 1,
// FirstRun 0, every other field from the settings in use.
SettingsRecord recordToWrite(const Settings& settings);

// Fields 1-20, 22 and 23 of the record into the settings in use; the four texts
// and FirstRun are not touched.
void copyRecordFields(const SettingsRecord& record, Settings& settings);

// The record a file's content stands for: its fields when it is exactly 90
// bytes long, else the defaults.
SettingsRecord settingsRecordFromBytes(std::string_view content);

// Fills `record` from the file at `path`: from the record when the file is
// exactly 90 bytes long, otherwise (empty, shorter, longer) with the defaults.
// A missing file is created empty and nothing else is written. Returns false,
// leaving `record` untouched, when the file cannot be created or opened.
[[nodiscard]] bool readSettingsRecord(const fs::path& path, SettingsRecord& record);

// Writes recordToWrite(settings) over the first 90 bytes of the file at `path`
// (created if missing) and cuts anything after them, so the file is exactly one
// record long afterwards. Returns false on any failure.
[[nodiscard]] bool writeSettingsRecord(const fs::path& path, const Settings& settings);

}  // namespace fernshade
