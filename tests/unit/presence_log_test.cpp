// The presence log on real files in a temporary folder, with a fixed clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bluetooth/presence_log.h"
#include "tests/unit/temp_folder.h"

namespace fernshade {
namespace {

using namespace std::chrono_literals;

// Tests a PresenceLog that writes real files into a temporary folder, with a FixedClock, so that
// every line starts with the same date and time text. The tests check four things: pages still
// reach the shared PresenceHistory whether or not the log is kept; which lines appear once
// keep(true) is on; how lockCause words the reason for a lock; and how a full Presence.log turns
// into Presence.old.log. The fixture registers two phones, only one of them named, gives the log
// both addresses, and then gives it the folder, before every test.
constexpr auto kStart = PresenceInstant{} + 100000s;
// Chosen with the name "Test phone", so lock causes about it show that name.
const std::string kPhone = "00:1A:7D:DA:71:13";
// Chosen without a name, so lock causes that mention it show this address itself.
const std::string kOther = "00:1A:7D:DA:71:99";

// Constant clock text lets the expected files be compared byte for byte.
class FixedClock final : public LocalTimeText {
public:
    std::string timeText() override { return "23:50:00"; }
    std::string dateText() override { return "13.12.2026"; }
};

// Binary mode keeps the "\r\n" line ends exactly as the log wrote them.
std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PresenceLogTest : public ::testing::Test {
protected:
    PresenceLogTest() {
        clsFavorite named;
        named.sFavoriteAddress = kPhone;
        named.sFavoriteName = "Test phone";
        clsFavorite other;
        other.sFavoriteAddress = kOther;
        phones.add(named);
        phones.add(other);
        log.setPhones({kPhone, kOther});
        log.setFolder(folder.path());
    }
    std::filesystem::path file() const { return folder.path() / "Presence.log"; }
    std::filesystem::path older() const { return folder.path() / "Presence.old.log"; }

    TempFolder folder{"presence-log"};
    FixedClock clock;
    PresenceHistory history;
    PresenceLog log{history, clock};
    FavoriteCollection phones;
};

// keep is never called here, so the log stays off, yet the page still counts in the history: one
// recent answer a second later.
TEST_F(PresenceLogTest, OffItWritesNothingAndThePagesStillReachTheHistory) {
    log.recordPage(kPhone, true, 800ms, kStart);
    log.noteState(ProtectionState::ACTIVE, phones, kStart);
    log.noteState(ProtectionState::LOCKED, phones, kStart + 30s);
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(history.figures(kPhone, kStart + 1s)->answeredRecently, 1);
}

// Trace of the lock line: the last answer came at kStart+1s and the lock at kStart+15.2s, so the
// phone is shown as unheard for 14 s, rounded down. Test phone missed at +7s and +13s, which makes
// 2 missed pages; the miss by the other phone is not counted for it. Durations print with one
// decimal: 800 ms is 0.8 s and 5120 ms is 5.1 s.
TEST_F(PresenceLogTest, OnItWritesEveryPageAndEachLockWithItsCause) {
    log.keep(true);
    log.noteState(ProtectionState::ACTIVE, phones, kStart);
    log.recordPage(kPhone, true, 800ms, kStart + 1s);
    log.recordPage(kPhone, false, 5120ms, kStart + 7s);
    log.recordPage(kOther, false, 5120ms, kStart + 8s);
    log.recordPage(kPhone, false, 5120ms, kStart + 13s);
    log.noteState(ProtectionState::LOCKED, phones, kStart + 15200ms);
    log.noteState(ProtectionState::LOCKED, phones, kStart + 16s);  // still locked: no second line
    EXPECT_EQ(contentOf(file()),
              "13.12.2026 23:50:00  00:1A:7D:DA:71:13  answered after 0.8 s\r\n"
              "13.12.2026 23:50:00  00:1A:7D:DA:71:13  missed after 5.1 s\r\n"
              "13.12.2026 23:50:00  00:1A:7D:DA:71:99  missed after 5.1 s\r\n"
              "13.12.2026 23:50:00  00:1A:7D:DA:71:13  missed after 5.1 s\r\n"
              "13.12.2026 23:50:00  COMPUTER LOCKED: no chosen phone heard for 14 s; Test phone last answered "
              "14 s ago after 2 missed pages\r\n");
}

// This log never gets setFolder, so the folder stays empty, while the history still records the
// page.
TEST_F(PresenceLogTest, WithoutAFolderNothingIsWritten) {
    PresenceLog unplaced(history, clock);
    unplaced.keep(true);
    unplaced.recordPage(kPhone, true, 800ms, kStart);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_EQ(history.figures(kPhone, kStart + 1s)->answeredRecently, 1);
}

TEST_F(PresenceLogTest, TheCauseOfALockInEachWorld) {
    struct Case {
        std::vector<std::pair<std::string, bool>> pages;  // a page a second, from kStart
        std::string cause;
    };
    // Case two: the freshest answer came from Test phone, and its latest page was answered, so it
    // counts as near. Case three: the freshest answer is the other phone's at kStart+3s, and that
    // phone then missed at +4s. The lock at +5s therefore reads 2.0 s, with one missed page.
    const std::vector<Case> cases{
        {{}, "no chosen phone heard since the phones were first paged"},
        {{{kOther, false}, {kPhone, true}}, "locked while Test phone was near (last answer 1.0 s ago)"},
        {{{kOther, false}, {kPhone, true}, {kOther, true}, {kOther, false}},
         "no chosen phone heard for 2.0 s; 00:1A:7D:DA:71:99 last answered 2.0 s ago after 1 missed page"},
    };
    for (const Case& c : cases) {
        PresenceHistory fresh;
        fresh.setPhones({kPhone, kOther});
        auto at = kStart;
        // The += runs before the call, so the first page lands at kStart+1s and at ends on the
        // time of the last page.
        for (const auto& [phone, answered] : c.pages) fresh.recordPage(phone, answered, 500ms, at += 1s);
        EXPECT_EQ(lockCause(fresh, phones, at + 1s), c.cause);
    }
}

TEST_F(PresenceLogTest, AFullFileBecomesTheOlderOneAndANewOneBegins) {
    log.keep(true);
    {
        std::ofstream fill(file(), std::ios::binary);
        // Ten bytes short of kMaxBytes; a page line is longer than that, so the next write must
        // roll the file over.
        fill << std::string(PresenceLog::kMaxBytes - 10, 'a');
    }
    log.recordPage(kPhone, true, 800ms, kStart);
    // The older file holds exactly the filler and nothing of the new line, so the move happens
    // before the line is written.
    EXPECT_EQ(std::filesystem::file_size(older()), PresenceLog::kMaxBytes - 10);
    EXPECT_EQ(contentOf(file()), "13.12.2026 23:50:00  00:1A:7D:DA:71:13  answered after 0.8 s\r\n");

    // The next time the file is full, the older one is replaced: one is kept.
    {
        std::ofstream fill(file(), std::ios::binary | std::ios::app);
        // Pads the file up to exactly kMaxBytes.
        fill << std::string(PresenceLog::kMaxBytes - std::filesystem::file_size(file()), 'b');
    }
    log.recordPage(kPhone, false, 5120ms, kStart + 6s);
    EXPECT_EQ(std::filesystem::file_size(older()), PresenceLog::kMaxBytes);
    // The replaced older file now starts with the first page line rather than the 'a' filler, so
    // the earlier older file is gone.
    EXPECT_EQ(contentOf(older()).front(), '1');
    EXPECT_EQ(contentOf(file()), "13.12.2026 23:50:00  00:1A:7D:DA:71:13  missed after 5.1 s\r\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Presence.log", "Presence.old.log"}));
}

}  // namespace
}  // namespace fernshade
