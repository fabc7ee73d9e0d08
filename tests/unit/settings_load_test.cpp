/*
 * Tests loadSettings, which reads a 90-byte settings record from a data folder and fills the
 * current Settings. It also takes four texts and a presence-log flag from side files under doc.
 * When the record is missing, has the wrong length or has FirstRun set, it runs a fixed first-run
 * sequence of port calls and writes the record. One RecordingPorts object implements all five port
 * interfaces and logs each call with the settings file's size at that moment, so a test can check
 * both call order and when the record was written. It can also throw on chosen calls or report a
 * quit at the password window. The LoadSettings fixture builds a temporary folder with a doc
 * subfolder and has helpers to store raw bytes or an encoded record and to read the stored record
 * back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/unit/temp_folder.h"
#include "settings/settings_load.h"

namespace fernshade {
namespace {

namespace fs = std::filesystem;

// One recorder for every port, so a test sees the order of all the calls.
class RecordingPorts final : public TrayMarksPort,
                             public FavoritesLoaderPort,
                             public PasswordLoaderPort,
                             public RegistryStringPort,
                             public FirstRunPort {
public:
    // settingsPath_ is the file whose size record() samples at every call.
    explicit RecordingPorts(fs::path settingsPath) : settingsPath_(std::move(settingsPath)) {}

    void markActive(bool active) override { record(active ? "marks active" : "marks inactive"); }
    void readFavorites() override { record("readFavorites"); }
    void readPassword() override { record("readPassword"); }
    void writeString(const std::string& hive, const std::string& key, const std::string& name,
                     const std::string& data) override {
        record("registry " + hive + "\\" + key + " " + name + "=" + data);
    }
    void listenOnMouseNow(bool on) override { record(on ? "listen on" : "listen off"); }
    // Returns false while quitAtPassword is set, which the tests use to end the first run at the
    // password window.
    bool showPasswordWindow() override {
        record("password window");
        return !quitAtPassword;
    }
    void showInstallationFinished() override { record("installation finished"); }
    void recordDesktopValues() override { record("desktop values recorded"); }
    void disableScreensaverPassword() override { record("screensaver password off"); }

    // The same object is passed as all five ports, so calls through every interface land in one
    // calls list in their real order.
    SettingsLoadPorts ports() { return {*this, *this, *this, *this, *this}; }

    std::vector<std::string> calls;
    // Kept in step with calls: entry i is the settings file size when call i was recorded, and the
    // cast of -1 gives the largest uintmax_t.
    std::vector<std::uintmax_t> settingsSizeAtCall;  // -1 when the file is missing
    // A call named here is still pushed into calls before it throws, so tests can see that it was
    // attempted.
    std::set<std::string> failing;
    bool quitAtPassword = false;

private:
    // The error_code overload of file_size keeps a missing file from throwing. Any error is stored
    // as the -1 marker.
    void record(const std::string& call) {
        calls.push_back(call);
        std::error_code ec;
        const auto size = fs::file_size(settingsPath_, ec);
        settingsSizeAtCall.push_back(ec ? static_cast<std::uintmax_t>(-1) : size);
        if (failing.count(call) != 0) throw std::runtime_error("port failed: " + call);
    }
    fs::path settingsPath_;
};

class LoadSettings : public ::testing::Test {
protected:
    // Only doc is created and the settings file is not, so each test starts with no stored record.
    LoadSettings() { fs::create_directories(root_ / "doc"); }
    // trunc replaces earlier content. binary keeps "\r\n" bytes exactly as given.
    void storeBytes(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void storeRecord(const SettingsRecord& record) {
        const SettingsRecordBytes bytes = encodeSettingsRecord(record);
        storeBytes(folder_.settingsPath(), std::string(bytes.begin(), bytes.end()));
    }
    // If the read fails, this records a non-fatal failure and returns a zero-initialised record.
    SettingsRecord storedRecord() {
        SettingsRecord record{};
        EXPECT_TRUE(readSettingsRecord(folder_.settingsPath(), record));
        return record;
    }
    // Every load reuses buffer_ and current_, so a second load in one test starts from what the
    // first left behind.
    SettingsLoadOutcome load() { return loadSettings(folder_, buffer_, current_, recorder_.ports()); }

    TempFolder temp_{"load"};
    fs::path root_ = temp_.path();
    DataFolder folder_{root_};
    SettingsRecord buffer_{};
    Settings current_;
    // Declared after folder_ because members are built in declaration order and this one needs
    // folder_.settingsPath(). folder_ in turn needs root_ and temp_.
    RecordingPorts recorder_{folder_.settingsPath()};
};

// Entry 7 is "installation finished" and entry 8 is "screensaver password off", the indices used
// in the first test.
const std::vector<std::string> kFirstRunCalls = {
    "marks active",
    "readFavorites",
    "readPassword",
    "desktop values recorded",
    "registry HKCU\\Control Panel\\Desktop AutoEndTasks=1",
    "listen off",
    "password window",
    "installation finished",
    "screensaver password off",
    "listen on",
};

TEST_F(LoadSettings, FirstStartRunsTheFirstRunSequenceAndStoresTheRecord) {
    const SettingsLoadOutcome outcome = load();
    EXPECT_TRUE(outcome.recordRead);
    EXPECT_TRUE(outcome.firstRunSequenceRan);
    EXPECT_TRUE(outcome.recordWritten);
    ASSERT_EQ(recorder_.calls, kFirstRunCalls);
    // The record is written after the installation-finished window, before the
    // screen saver's password is switched off.
    EXPECT_EQ(recorder_.settingsSizeAtCall[7], 0u);
    EXPECT_EQ(recorder_.settingsSizeAtCall[8], 90u);

    ASSERT_EQ(fs::file_size(folder_.settingsPath()), 90u);
    SettingsRecord expected = defaultSettingsRecord();
    expected.FirstRun = 0;
    EXPECT_EQ(storedRecord(), expected);
    EXPECT_EQ(current_.LockTimePhone, 5);
    EXPECT_EQ(current_.LogonAttempts, 3);
    EXPECT_EQ(current_.Active, 1);

    // The sequence runs once.
    recorder_.calls.clear();
    // The second load finds the stored record with FirstRun 0, so only the three calls made on
    // every load remain.
    EXPECT_FALSE(load().firstRunSequenceRan);
    EXPECT_EQ(recorder_.calls, (std::vector<std::string>{"marks active", "readFavorites", "readPassword"}));
}

TEST_F(LoadSettings, AFileOfTheWrongLengthGivesDefaultsOnceThenTheRecord) {
    // Lengths just below and above 90, and far from it, are all treated as no record.
    for (std::size_t length : {1u, 89u, 91u, 1000u}) {
        SCOPED_TRACE(length);
        storeBytes(folder_.settingsPath(), std::string(length, '\x01'));
        recorder_.calls.clear();
        ASSERT_TRUE(load().firstRunSequenceRan);
        // SLockHour 12 shows that the defaults were applied rather than the stored 0x01 bytes.
        EXPECT_EQ(current_.SLockHour, 12);
        EXPECT_EQ(fs::file_size(folder_.settingsPath()), 90u);

        recorder_.calls.clear();
        EXPECT_FALSE(load().firstRunSequenceRan) << "defaults and first run must not come back";
    }
}

TEST_F(LoadSettings, AStoredRecordIsTakenAsItIsAndNothingIsWritten) {
    SettingsRecord stored = defaultSettingsRecord();
    stored.FirstRun = 0;
    stored.OperationMode = 1;
    stored.Active = 0;
    stored.LockTimePhone = 9;
    stored.Background = 2;
    stored.PlaySound = 1;
    storeRecord(stored);
    // Compared at the end to prove the load did not rewrite the file.
    const auto before = fs::last_write_time(folder_.settingsPath());

    const SettingsLoadOutcome outcome = load();
    EXPECT_FALSE(outcome.firstRunSequenceRan);
    EXPECT_FALSE(outcome.recordWritten);
    EXPECT_EQ(recorder_.calls, (std::vector<std::string>{"marks inactive", "readFavorites", "readPassword"}));
    EXPECT_EQ(current_.OperationMode, 1) << "start-up, not the load, overrides it";
    EXPECT_EQ(current_.Active, 0);
    EXPECT_EQ(current_.LockTimePhone, 9);
    EXPECT_EQ(current_.Background, 2);
    EXPECT_EQ(current_.PlaySound, 1);
    EXPECT_EQ(storedRecord(), stored);
    EXPECT_EQ(fs::last_write_time(folder_.settingsPath()), before);
}

TEST_F(LoadSettings, OnlyActiveOfOneChecksActivate) {
    // The values 0, -1 and 2 must all give "marks inactive". Only 1 activates.
    for (std::int32_t active : {1, 0, -1, 2}) {
        SettingsRecord stored = defaultSettingsRecord();
        stored.FirstRun = 0;
        stored.Active = active;
        storeRecord(stored);
        recorder_.calls.clear();
        load();
        EXPECT_EQ(recorder_.calls.front(), active == 1 ? "marks active" : "marks inactive") << active;
    }
}

TEST_F(LoadSettings, AnyNonZeroFirstRunRunsTheSequenceAndStoresFixedFields) {
    SettingsRecord stored = defaultSettingsRecord();
    // Any non-zero FirstRun counts as due. Afterwards OperationMode and BluetoothAccess are forced
    // to 0 and 1, while LockTimePhone keeps the stored 3.
    stored.FirstRun = 7;
    stored.OperationMode = 1;
    stored.BluetoothAccess = 0;
    stored.LockTimePhone = 3;
    storeRecord(stored);

    ASSERT_TRUE(load().firstRunSequenceRan);
    const SettingsRecord after = storedRecord();
    EXPECT_EQ(after.FirstRun, 0);
    EXPECT_EQ(after.OperationMode, 0);
    EXPECT_EQ(after.BluetoothAccess, 1);
    EXPECT_EQ(after.LockTimePhone, 3);
}

TEST_F(LoadSettings, SideFilesFillTheFourTexts) {
    // Spaces around the text and the trailing "\r\n" are trimmed. Background.log has no line end
    // at all.
    storeBytes(root_ / "doc" / "Sound.log", " C:\\sounds\\lock.wav \r\n");
    storeBytes(root_ / "doc" / "ActionLock.log", "net stop x\r\n");
    storeBytes(root_ / "doc" / "Background.log", "D:\\bg.jpg");
    // Set beforehand so the test shows a missing file clears the old value instead of keeping it.
    current_.ActionUnlock = "left over";
    load();
    EXPECT_EQ(current_.SoundPath, "C:\\sounds\\lock.wav");
    EXPECT_EQ(current_.ActionLock, "net stop x");
    EXPECT_EQ(current_.ActionUnlock, "") << "a missing side file is an empty setting";
    EXPECT_EQ(current_.BackgroundPath, "D:\\bg.jpg");
    EXPECT_FALSE(fs::exists(root_ / "doc" / "ActionUnlock.log")) << "loading creates no side file";
}

TEST_F(LoadSettings, ThePresenceLogIsKeptOnlyWhenItsSideFileSaysOne) {
    struct Case {
        const char* content;  // nullptr: no file
        std::int32_t keep;
    };
    // Only content that trims to exactly "1" gives 1. "11", "yes", "0" and a missing file give 0.
    for (const Case& c : {Case{nullptr, 0}, Case{"1\r\n", 1}, Case{" 1 \r\n", 1}, Case{"0\r\n", 0},
                          Case{"yes\r\n", 0}, Case{"11\r\n", 0}}) {
        fs::remove(root_ / "doc" / "PresenceLog.log");
        if (c.content) storeBytes(root_ / "doc" / "PresenceLog.log", c.content);
        // 7 is neither expected result, so each case proves the load wrote the field.
        current_.KeepPresenceLog = 7;
        load();
        EXPECT_EQ(current_.KeepPresenceLog, c.keep) << (c.content ? c.content : "(no file)");
    }
}

TEST_F(LoadSettings, WithoutTheDocFolderEverySettingIsZeroAndTheRestStillRuns) {
    // The root of this folder does not exist: no record is read, no first run starts, every
    // setting stays zero and nothing is created.
    DataFolder missing(root_ / "nowhere");
    const SettingsLoadOutcome outcome = loadSettings(missing, buffer_, current_, recorder_.ports());
    EXPECT_FALSE(outcome.recordRead);
    EXPECT_FALSE(outcome.firstRunSequenceRan);
    EXPECT_EQ(recorder_.calls, (std::vector<std::string>{"marks inactive", "readFavorites", "readPassword"}));
    EXPECT_EQ(current_.Active, 0);
    EXPECT_EQ(current_.LogonAttempts, 0);
    EXPECT_EQ(current_.LockTimePhone, 0);
    EXPECT_EQ(current_.SLockHour, 0);
    EXPECT_FALSE(fs::exists(root_ / "nowhere"));
}

TEST_F(LoadSettings, AFailingStepDoesNotStopTheOthers) {
    // Every sequence call except "listen on" throws. Each one must still be reached, and the
    // record must still be written.
    recorder_.failing = {"marks active", "readFavorites", "readPassword", "desktop values recorded",
                         "registry HKCU\\Control Panel\\Desktop AutoEndTasks=1", "listen off",
                         "password window", "installation finished", "screensaver password off"};
    const SettingsLoadOutcome outcome = load();
    EXPECT_EQ(recorder_.calls, kFirstRunCalls);
    EXPECT_TRUE(outcome.recordWritten);
    EXPECT_EQ(storedRecord().FirstRun, 0);
}

TEST_F(LoadSettings, AFailedFirstRunWriteStillEndsTheSequence) {
    // A folder named like the settings file: it can be neither read nor written.
    fs::create_directory(folder_.settingsPath());
    buffer_ = defaultSettingsRecord();  // as if an earlier read had filled it
    const SettingsLoadOutcome outcome = load();
    // The read fails while buffer_ holds a full record. The sequence still runs and makes every
    // call, including the two after the failed write.
    EXPECT_FALSE(outcome.recordRead);
    EXPECT_TRUE(outcome.firstRunSequenceRan);
    EXPECT_FALSE(outcome.recordWritten);
    EXPECT_EQ(recorder_.calls, kFirstRunCalls);
}

TEST_F(LoadSettings, EndingAtTheFirstRunPasswordLeavesNoRecordAndTheFirstRunComesBack) {
    // Both a missing file and a default record whose FirstRun is still set are checked.
    for (const bool existingFile : {false, true}) {
        SCOPED_TRACE(existingFile ? "a record with FirstRun due" : "no settings file");
        if (existingFile) {
            SettingsRecord due = defaultSettingsRecord();
            due.LockTimePhone = 7;
            storeRecord(due);
        }
        recorder_.calls.clear();
        recorder_.quitAtPassword = true;
        const SettingsLoadOutcome outcome = load();
        EXPECT_TRUE(outcome.firstRunAbandoned);
        EXPECT_FALSE(outcome.recordWritten);
        // Nothing after the password window runs: no installation window, no record.
        ASSERT_FALSE(recorder_.calls.empty());
        EXPECT_EQ(recorder_.calls.back(), "password window");
        std::error_code ec;
        const auto size = fs::file_size(folder_.settingsPath(), ec);
        // With no file, the error counts as size 0. With a file, the 90-byte record stays, and the
        // later LockTimePhone check shows its content was kept.
        EXPECT_EQ(ec ? 0u : size, existingFile ? 90u : 0u) << "no record is written";

        recorder_.quitAtPassword = false;
        recorder_.calls.clear();
        EXPECT_TRUE(load().firstRunSequenceRan) << "the next start runs the first run again";
        EXPECT_EQ(storedRecord().FirstRun, 0);
        if (existingFile) {
            EXPECT_EQ(storedRecord().LockTimePhone, 7);
        }
        // Removed so the next iteration starts without a settings file.
        fs::remove(folder_.settingsPath());
    }
}

}  // namespace
}  // namespace fernshade
