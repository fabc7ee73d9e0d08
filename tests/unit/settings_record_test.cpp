/*
 * Tests the fixed 90-byte settings record: where each of its 23 fields sits in the encoded bytes,
 * that decoding and encoding lose nothing, its defaults, and how readSettingsRecord and
 * writeSettingsRecord treat a file on disk. The kLayout table drives the layout and default tests,
 * so its names, offsets and widths must stay in step with the record. The file tests work on real
 * files in a TempFolder, removed with its contents when each test ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "settings/settings_record.h"
#include "tests/unit/temp_folder.h"

namespace fernshade {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates before writing, so a test can plant content of any length, shorter or longer than what
// was there.
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One record field: member name, byte offset and width in the encoded record, and accessors that
// pass the value as a 32-bit integer so the loops can treat every field alike.
struct FieldLayout {
    const char* name;
    std::size_t offset;
    std::size_t width;
    void (*set)(SettingsRecord&, std::int32_t);
    std::int32_t (*get)(const SettingsRecord&);
};

// Stringizes the member name and builds both accessors from it; the setter casts through
// decltype(r.f), so a value for the 2-byte field is narrowed to that member's own type.
#define FIELD(f, off, w)                                                                        \
    FieldLayout {                                                                               \
        #f, off, w, [](SettingsRecord& r, std::int32_t v) { r.f = static_cast<decltype(r.f)>(v); }, \
            [](const SettingsRecord& r) { return static_cast<std::int32_t>(r.f); }              \
    }

// In offset order with no gaps; FirstRun is the only 2-byte field, so the last one ends at 86 + 4
// = 90. The defaults test walks this table by index against its own list.
const FieldLayout kLayout[] = {
    FIELD(OperationMode, 0, 4),        FIELD(LockTimePhone, 4, 4),    FIELD(UnlockTimePhone, 8, 4),
    FIELD(LockInactivityPhone, 12, 4), FIELD(LockInactivity, 16, 4),  FIELD(BluetoothAccess, 20, 4),
    FIELD(ScheduleLock, 24, 4),        FIELD(ScheduleUnLock, 28, 4),  FIELD(SLockHour, 32, 4),
    FIELD(SLockMin, 36, 4),            FIELD(SUnLockHour, 40, 4),     FIELD(SUnLockMin, 44, 4),
    FIELD(Optimize, 48, 4),            FIELD(LogonSecurity, 52, 4),   FIELD(LogonAttempts, 56, 4),
    FIELD(DefaultLogoff, 60, 4),       FIELD(Access, 64, 4),          FIELD(Active, 68, 4),
    FIELD(Background, 72, 4),          FIELD(Inquiry, 76, 4),         FIELD(FirstRun, 80, 2),
    FIELD(TurnOffMonitor, 82, 4),      FIELD(PlaySound, 86, 4),
};
#undef FIELD

TEST(SettingsRecordLayout, EveryFieldSitsAtItsOffsetLittleEndianAndSigned) {
    // Fails if a field is added to the record but not to this table.
    ASSERT_EQ(std::size(kLayout), 23u);
    for (const FieldLayout& field : kLayout) {
        SCOPED_TRACE(field.name);
        // 0x..0102 in the low bytes shows the byte order, the sign the upper ones.
        const std::int32_t value = field.width == 2 ? -254 : -16776958;  // 0xFF02 / 0xFF000102
        SettingsRecord record{};
        field.set(record, value);
        const SettingsRecordBytes bytes = encodeSettingsRecord(record);
        for (std::size_t i = 0; i < kSettingsRecordSize; ++i) {
            const bool inField = i >= field.offset && i < field.offset + field.width;
            if (!inField) {
                // The record starts all zero, so any nonzero byte here means a field at the wrong
                // offset or spilling into its neighbour.
                EXPECT_EQ(bytes[i], 0) << "byte " << i;
                continue;
            }
            const std::size_t k = i - field.offset;
            const std::uint8_t expected = field.width == 2 ? (k == 0 ? 0x02 : 0xFF)
                                                           : std::uint8_t(k == 0 ? 0x02 : k == 1 ? 0x01 : k == 2 ? 0x00 : 0xFF);
            EXPECT_EQ(bytes[i], expected) << "byte " << i;
        }
        // For the 2-byte field, decoding must extend the sign and give -254, not 65282.
        EXPECT_EQ(field.get(decodeSettingsRecord(bytes)), value);
    }
}

TEST(SettingsRecordLayout, AnyNinetyBytesSurviveDecodeAndEncode) {
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        SettingsRecordBytes bytes;
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        // Holds only if decoding keeps every bit of every byte; the fixed seed makes a failing
        // round reproducible.
        EXPECT_EQ(encodeSettingsRecord(decodeSettingsRecord(bytes)), bytes);
    }
}

TEST(SettingsRecordLayout, DefaultsAreThoseOfAFreshInstall) {
    const SettingsRecord d = defaultSettingsRecord();
    const std::pair<const char*, std::int32_t> expected[] = {
        {"OperationMode", 0}, {"LockTimePhone", 5}, {"UnlockTimePhone", 0}, {"LockInactivityPhone", 5},
        {"LockInactivity", 5}, {"BluetoothAccess", 1}, {"ScheduleLock", 0}, {"ScheduleUnLock", 0},
        {"SLockHour", 12}, {"SLockMin", 30}, {"SUnLockHour", 17}, {"SUnLockMin", 0},
        {"Optimize", 0}, {"LogonSecurity", 0}, {"LogonAttempts", 3}, {"DefaultLogoff", 0},
        {"Access", 0}, {"Active", 1}, {"Background", 0}, {"Inquiry", 0},
        {"FirstRun", -1}, {"TurnOffMonitor", 0}, {"PlaySound", 0},
    };
    for (std::size_t i = 0; i < std::size(kLayout); ++i) {
        // Names are checked first, so a list out of step with kLayout stops here instead of
        // comparing the wrong fields.
        ASSERT_STREQ(kLayout[i].name, expected[i].first);
        EXPECT_EQ(kLayout[i].get(d), expected[i].second) << expected[i].first;
    }
    // The settings in use start out as the same defaults.
    Settings fromDefaults;
    // A non-default value, so the test proves copyRecordFields overwrites the field.
    fromDefaults.LockTimePhone = 99;
    copyRecordFields(d, fromDefaults);
    Settings plain;
    // Compares the records both would write, so every written field must match a
    // default-constructed Settings.
    EXPECT_EQ(recordToWrite(fromDefaults), recordToWrite(plain));
}

TEST(SettingsRecordRead, MissingFileIsCreatedEmptyAndGivesDefaults) {
    TempFolder folder;
    const fs::path path = folder.path() / "settings.txt";
    SettingsRecord record{};
    // A missing file is not a failure: it is created with length zero and the record takes the
    // defaults.
    ASSERT_TRUE(readSettingsRecord(path, record));
    EXPECT_EQ(record, defaultSettingsRecord());
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(SettingsRecordRead, OnlyALengthOfExactlyNinetyIsARecord) {
    TempFolder folder;
    const fs::path path = folder.path() / "settings.txt";
    SettingsRecord stored = defaultSettingsRecord();
    stored.LockTimePhone = 9;
    stored.FirstRun = 0;
    stored.Active = -7;
    const SettingsRecordBytes encoded = encodeSettingsRecord(stored);
    const std::string record(encoded.begin(), encoded.end());

    // Only the exact length of one record counts; shorter, longer, doubled or text content all
    // read as the defaults.
    struct Case {
        const char* what;
        std::string content;
        bool isRecord;
    } cases[] = {
        {"empty", "", false},
        {"89 bytes", record.substr(0, 89), false},
        {"90 bytes", record, true},
        {"91 bytes", record + "x", false},
        {"two records", record + record, false},
        {"text", "LockTimePhone=9\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path, c.content);
        SettingsRecord read{};
        ASSERT_TRUE(readSettingsRecord(path, read));
        EXPECT_EQ(read, c.isRecord ? stored : defaultSettingsRecord());
        // Reading a bad file must leave its bytes as found.
        EXPECT_EQ(bytesOf(path), c.content) << "reading must not write";
    }
}

TEST(SettingsRecordRead, UnopenableFileIsReportedAndLeavesTheRecordAlone) {
    TempFolder folder;
    SettingsRecord record{};
    record.LogonAttempts = 42;
    const SettingsRecord before = record;
    // A missing parent folder makes the file unopenable: false is returned, the caller's record is
    // kept and no folder is created.
    EXPECT_FALSE(readSettingsRecord(folder.path() / "no-doc" / "settings.txt", record));
    EXPECT_EQ(record, before);
    EXPECT_FALSE(fs::exists(folder.path() / "no-doc"));

    fs::create_directory(folder.path() / "settings.txt");
    EXPECT_FALSE(readSettingsRecord(folder.path() / "settings.txt", record));
    EXPECT_EQ(record, before);
}

TEST(SettingsRecordWrite, StoresCurrentSettingsWithTheFixedFields) {
    TempFolder folder;
    const fs::path path = folder.path() / "settings.txt";
    Settings current;
    current.OperationMode = 1;     // always written as 0
    current.BluetoothAccess = 0;   // always written as 1
    current.LockTimePhone = 10;
    current.LogonAttempts = -3;
    current.Inquiry = 1;
    current.TurnOffMonitor = 1;
    current.PlaySound = 2147483647;
    ASSERT_TRUE(writeSettingsRecord(path, current));
    ASSERT_EQ(fs::file_size(path), 90u);

    SettingsRecord read{};
    ASSERT_TRUE(readSettingsRecord(path, read));
    EXPECT_EQ(read.OperationMode, 0);
    EXPECT_EQ(read.BluetoothAccess, 1);
    // The write stores FirstRun as 0 whatever the settings hold.
    EXPECT_EQ(read.FirstRun, 0);
    EXPECT_EQ(read.LockTimePhone, 10);
    EXPECT_EQ(read.LogonAttempts, -3);
    EXPECT_EQ(read.Inquiry, 1);
    EXPECT_EQ(read.TurnOffMonitor, 1);
    EXPECT_EQ(read.PlaySound, 2147483647);
}

TEST(SettingsRecordWrite, LeavesAFileOfExactlyOneRecordWhateverWasThere) {
    TempFolder folder;
    const fs::path path = folder.path() / "settings.txt";
    Settings current;
    current.LockTimePhone = 8;
    // Lengths below, at and above one record; a tail left past byte 90 would make the next read
    // fall back to the defaults.
    for (std::size_t oldLength : {0u, 1u, 89u, 90u, 91u, 4096u}) {
        SCOPED_TRACE(oldLength);
        writeBytes(path, std::string(oldLength, '\x5a'));
        ASSERT_TRUE(writeSettingsRecord(path, current));
        EXPECT_EQ(fs::file_size(path), 90u);
        SettingsRecord read{};
        ASSERT_TRUE(readSettingsRecord(path, read));
        EXPECT_EQ(read.LockTimePhone, 8) << "the next start must find the record, not the defaults";
        EXPECT_EQ(read.FirstRun, 0);
    }
}

TEST(SettingsRecordWrite, FailuresAreReported) {
    TempFolder folder;
    // As with reading, a missing folder fails and is not created, and so does a folder standing in
    // the file's place.
    EXPECT_FALSE(writeSettingsRecord(folder.path() / "no-doc" / "settings.txt", Settings{}));
    EXPECT_FALSE(fs::exists(folder.path() / "no-doc"));
    fs::create_directory(folder.path() / "settings.txt");
    EXPECT_FALSE(writeSettingsRecord(folder.path() / "settings.txt", Settings{}));
}

}  // namespace
}  // namespace fernshade
