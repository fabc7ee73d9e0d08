/*
 * Checks the log that keeps one line per security event: the date text, a blank, the time text, "
 * -> ", the event text, and then CRLF, appended to a file that can also be emptied or handed to a
 * shell port to open. A scripted clock supplies the date and time texts and records the order in
 * which they are read. A recording shell collects every path it is asked to open. Each fixture
 * test gets a new temporary folder with an empty "doc" subfolder, so the log file starts out
 * absent. Failures of the clock, the file or the shell must be swallowed rather than passed on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/unit/temp_folder.h"
#include "security/security_log.h"

namespace fernshade {
namespace {

namespace fs = std::filesystem;

// Each read is recorded before the optional throw, so a test sees the order of reads and also that
// a failing read was still attempted.
class ScriptedClock final : public LocalTimeText {
public:
    std::string timeText() override {
        reads.push_back("time");
        if (failTime) throw std::runtime_error("no time");
        return time;
    }
    std::string dateText() override {
        reads.push_back("date");
        if (failDate) throw std::runtime_error("no date");
        return date;
    }
    std::string time = "10:22:05";
    std::string date = "14-03-2009";
    bool failTime = false;
    bool failDate = false;
    std::vector<std::string> reads;
};

class RecordingShell final : public ShellOpenPort {
public:
    // The path is recorded before the optional throw, so an open that fails still shows up in
    // opened.
    void openDocument(const ::fernshade::fs::path& file) override {
        opened.push_back(stdPath(file));
        if (fail) throw std::runtime_error("no viewer");
    }
    std::vector<fs::path> opened;
    bool fail = false;
};

class SecurityLogFile : public ::testing::Test {
protected:
    // Only the folder is made; log.txt stays absent so that the first write has to create it.
    SecurityLogFile() { fs::create_directories(root_ / "doc"); }
    std::string stored() {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempFolder temp_{"log"};
    fs::path root_ = temp_.path();
    fs::path path_ = root_ / "doc" / "log.txt";
    ScriptedClock clock_;
    // Members are built in declaration order, so path_ and clock_ are ready before log_ takes
    // them.
    SecurityLog log_{path_, clock_};
};

TEST_F(SecurityLogFile, FirstEntryCreatesTheFileWithOneDatedLine) {
    ASSERT_FALSE(fs::exists(path_));
    log_.writeLog(log_event::kComputerLocked);
    EXPECT_EQ(stored(), "14-03-2009 10:22:05 -> COMPUTER LOCKED\r\n");
    // Time is read before date, although the date comes first in the line.
    EXPECT_EQ(clock_.reads, (std::vector<std::string>{"time", "date"}));
}

TEST_F(SecurityLogFile, EntriesAreAppendedInOrderAndEarlierLinesKeepTheirFormat) {
    log_.writeLog(log_event::kPasswordFailed);
    log_.writeLog(log_event::kPasswordFailedLoggingOut);
    // The later formats are written exactly as given, and the earlier lines are not rewritten to
    // match them.
    clock_.date = "3/14/2009";
    clock_.time = "10:22:06 AM";
    log_.writeLog(log_event::kExit);
    EXPECT_EQ(stored(),
              "14-03-2009 10:22:05 -> FERNSHADE! PASSWORD FAILED\r\n"
              "14-03-2009 10:22:05 -> FERNSHADE! PASSWORD FAILED LOGGING OUT\r\n"
              "3/14/2009 10:22:06 AM -> FERNSHADE! EXIT\r\n");
}

TEST_F(SecurityLogFile, ClearEmptiesTheLogAndTheNextEventStartsItAgain) {
    log_.writeLog(log_event::kStarted);
    log_.clearLog();
    ASSERT_TRUE(fs::exists(path_));
    EXPECT_EQ(fs::file_size(path_), 0u);
    log_.writeLog(log_event::kActivated);
    EXPECT_EQ(stored(), "14-03-2009 10:22:05 -> FERNSHADE! ACTIVATED\r\n");

    // With the file gone but its folder still present, clearing leaves an empty file behind.
    fs::remove(path_);
    log_.clearLog();
    EXPECT_TRUE(fs::exists(path_)) << "clearing creates the log when the folder exists";
}

TEST_F(SecurityLogFile, FailuresAreSilent) {
    ScriptedClock clock;
    // The parent folders of this path do not exist, so both the write and the clear fail without
    // throwing.
    SecurityLog lost(root_ / "missing" / "doc" / "log.txt", clock);
    lost.writeLog(log_event::kStarted);
    lost.clearLog();
    EXPECT_FALSE(fs::exists(root_ / "missing")) << "the folder is never created";

    // A folder at the file's path makes opening it as a file fail; both calls must return quietly
    // and leave the folder in place.
    fs::create_directory(path_);  // a folder where the file should be
    log_.writeLog(log_event::kStarted);
    log_.clearLog();
    EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(SecurityLogFile, AClockThatFailsStillLeavesTheEvent) {
    clock_.failTime = true;
    log_.writeLog(log_event::kComputerUnlocked);
    clock_.failTime = false;
    clock_.failDate = true;
    log_.writeLog(log_event::kInactivated);
    // A failing read leaves its part empty but keeps the separators: a failed time gives "date"
    // followed by two blanks before the arrow, and a failed date makes the line begin with a
    // blank.
    EXPECT_EQ(stored(), "14-03-2009  -> COMPUTER UNLOCKED\r\n 10:22:05 -> FERNSHADE! INACTIVATED\r\n");
}

TEST_F(SecurityLogFile, OpenHandsTheLogToTheShellAndSwallowsItsFailure) {
    RecordingShell shell;
    log_.openLog(shell);
    shell.fail = true;
    // The shell throws on this second call; openLog must absorb it, so the path is still recorded
    // twice.
    log_.openLog(shell);
    EXPECT_EQ(shell.opened, (std::vector<fs::path>{path_, path_}));
}

// Before the program knows its data folder the log has no place: nothing is
// written in the working folder, nothing is handed to the shell.
TEST_F(SecurityLogFile, ALogWithoutAPlaceDoesNothingUntilItIsGivenOne) {
    ScriptedClock clock;
    SecurityLog early(clock);
    RecordingShell shell;
    const fs::path before = fs::current_path();
    // Moving into doc means any write to a relative or empty path would land there, and the
    // emptiness check at the end would catch it.
    fs::current_path(root_ / "doc");
    early.writeLog(log_event::kStarted);
    early.clearLog();
    early.openLog(shell);
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(root_ / "doc"));
    EXPECT_TRUE(shell.opened.empty());

    early.setPath(path_);
    early.writeLog(log_event::kStarted);
    early.openLog(shell);
    EXPECT_TRUE(fs::exists(path_));
    EXPECT_EQ(shell.opened, (std::vector<fs::path>{path_}));
}

TEST(SecurityLogLine, DateBlankTimeArrowEvent) {
    EXPECT_EQ(logLine("d", "t", log_event::kSettingsOpened), "d t -> FERNSHADE! SETTINGS OPENED");
    // Empty parts still keep both blanks and the arrow.
    EXPECT_EQ(logLine("", "", ""), "  -> ");
}

}  // namespace
}  // namespace fernshade
