// The security log's lines as events: each text its id and type, and every
// line written also reported, even one the file could not take.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/lock_sequences.h"
#include "security/event_report.h"
#include "security/security_log.h"
#include "settings/policy.h"
#include "tests/unit/temp_folder.h"

namespace fernshade {
namespace {

// Each fixed log text maps to its own id and type. For a prefixed text, the part after the prefix
// becomes the event's detail text.
TEST(EventReport, EachLineOfTheLogHasItsIdAndType) {
    using T = EventType;
    struct Case {
        std::string text;
        ReportedEvent event;
    };
    const Case cases[] = {
        {log_event::kStarted, {1000, T::Information, ""}},
        {log_event::kExit, {1001, T::Information, ""}},
        {log_event::kActivated, {1002, T::Information, ""}},
        {log_event::kInactivated, {1003, T::Information, ""}},
        {log_event::kSettingsOpened, {1004, T::Information, ""}},
        {log_event::kComputerLocked, {1010, T::Information, ""}},
        {log_event::kComputerUnlocked, {1011, T::Information, ""}},
        {log_event::kPasswordFailed, {1020, T::Warning, ""}},
        {log_event::kPasswordFailedLoggingOut, {1021, T::Error, ""}},
        {std::string(kPolicyNotSetPrefix) + "DisableTaskMgr", {1030, T::Error, "DisableTaskMgr"}},
        {std::string(kLockStepFailedPrefix) + "SOUND", {1031, T::Warning, "SOUND"}},
        {std::string(kUnlockStepFailedPrefix) + "COVER", {1032, T::Warning, "COVER"}},
        {kCoverNotShownLine, {1033, T::Error, ""}},
        {std::string(kPolicyValueIgnoredPrefix) + "HKLM\\SOFTWARE\\Policies\\Fernshade\\NoExit",
         {1040, T::Warning, "HKLM\\SOFTWARE\\Policies\\Fernshade\\NoExit"}},
        // Near misses are no event of the table: reported whole, never mistaken for one.
        {"COMPUTER LOCKED ", {kOtherEventId, T::Information, "COMPUTER LOCKED "}},
        {"computer locked", {kOtherEventId, T::Information, "computer locked"}},
        {"POLICY NOT SET: ", {kOtherEventId, T::Information, "POLICY NOT SET: "}},
        {"", {kOtherEventId, T::Information, ""}},
    };
    // `reportedEvent` is checked on the text alone, with no log or file involved.
    for (const Case& c : cases) EXPECT_EQ(reportedEvent(c.text), c.event) << c.text;

    std::size_t count = 0;
    // The table's row count comes back through `count`.
    const EventIdRow* rows = eventIdTable(count);
    std::set<std::uint32_t> ids;
    // `insert(...).second` is false for an id already in the set, so any repeated id in the table
    // fails here and is printed.
    for (std::size_t i = 0; i < count; ++i) EXPECT_TRUE(ids.insert(rows[i].id).second) << rows[i].id;
    // The id used for unmatched lines must not also belong to a table row, or the two could not be
    // told apart.
    EXPECT_EQ(ids.count(kOtherEventId), 0u);
}

// Returns fixed texts, so the output does not depend on the clock.
class NullClock final : public LocalTimeText {
public:
    std::string timeText() override { return "10:22:05"; }
    std::string dateText() override { return "14-03-2009"; }
};

class RecordingReport final : public EventReportPort {
public:
    // Copies the view into an owned string, because a `string_view` need not outlive the call.
    void report(std::string_view text) noexcept override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

TEST(EventReport, EveryLineWrittenIsReportedEvenWhenTheFileCannotTakeIt) {
    TempFolder folder{"events"};
    NullClock clock;
    RecordingReport report;
    SecurityLog log(clock);
    log.setEventReport(&report);
    // Before any path is set, writing reports nothing.
    log.writeLog(log_event::kStarted);  // no log file yet: the program has not found its folder
    EXPECT_TRUE(report.lines.empty());
    // The folder does not exist, so the file cannot be written, yet the line is still reported.
    log.setPath(folder.path() / "missing folder" / "log.txt");
    log.writeLog(log_event::kComputerLocked);
    log.setPath(folder.path() / "log.txt");
    log.writeLog(log_event::kComputerUnlocked);
    // Only the bare event text is reported, without the clock's time or date.
    EXPECT_EQ(report.lines, (std::vector<std::string>{"COMPUTER LOCKED", "COMPUTER UNLOCKED"}));
}

}  // namespace
}  // namespace fernshade
