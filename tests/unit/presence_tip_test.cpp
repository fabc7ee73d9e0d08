// The tray tip for a few worlds of phones, at a fake clock's moments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bluetooth/presence_tip.h"

namespace fernshade {
namespace {

using namespace std::chrono_literals;

// Checks the text presenceTip builds for each ProtectionState, from a PresenceHistory and the
// chosen phones, at moments given as offsets from kStart. choose adds a named phone and resets the
// history's phone list to every chosen address, so the two stay in step. Every tip keeps the
// product prefix and fits in kTipLength, so long names lose characters and end in "...".
constexpr auto kStart = PresenceInstant{} + 100000s;
const std::string kPhone = "00:1A:7D:DA:71:13";
const std::string kOther = "00:1A:7D:DA:71:99";

class PresenceTipTest : public ::testing::Test {
protected:
    void choose(const std::string& address, const std::string& name) {
        clsFavorite phone;
        phone.sFavoriteAddress = address;
        phone.sFavoriteName = name;
        // add must succeed, or the test stops here.
        ASSERT_TRUE(phones.add(phone));
        std::vector<std::string> addresses;
        for (const clsFavorite& p : phones) addresses.push_back(p.sFavoriteAddress);
        history.setPhones(addresses);
    }
    std::string tip(ProtectionState state, std::chrono::milliseconds now) {
        return presenceTip(state, history, phones, kStart + now);
    }

    PresenceHistory history;
    FavoriteCollection phones;
};

TEST_F(PresenceTipTest, SaysTheStateAndTheFreshestNews) {
    EXPECT_EQ(tip(ProtectionState::ACTIVE, 0s), "Bluetooth PC Fernshade! - protecting - no phone chosen");
    choose(kPhone, "Test phone");
    choose(kOther, "Tablet");
    // "no chosen phone heard yet" would make 64 characters beside "protecting".
    EXPECT_EQ(tip(ProtectionState::ACTIVE, 0s), "Bluetooth PC Fernshade! - protecting - no phone heard yet");
    EXPECT_EQ(tip(ProtectionState::LOCKED, 0s), "Bluetooth PC Fernshade! - locked - no chosen phone heard yet");

    // Test phone answers at +1s. The other phone answers at +2s and then misses at +3s, so the tip
    // skips it.
    history.recordPage(kPhone, true, 500ms, kStart + 1s);
    history.recordPage(kOther, true, 500ms, kStart + 2s);
    history.recordPage(kOther, false, 5120ms, kStart + 3s);  // the fresher answer is no longer near
    struct Case {
        ProtectionState state;
        std::chrono::milliseconds now;
        std::string tip;
    };
    // At 3.5 s, 2.5 s have passed since Test phone answered, shown as 2 s. "on, unlocked" is
    // longer than "protecting", so the name is cut to fit.
    const std::vector<Case> cases{
        {ProtectionState::ACTIVE, 3500ms, "Bluetooth PC Fernshade! - protecting - Test phone seen 2 s ago"},
        {ProtectionState::ACTIVE_MANUALLY, 3500ms, "Bluetooth PC Fernshade! - on, unlocked - Test p... seen 2 s ago"},
        {ProtectionState::INACTIVE, 3500ms, "Bluetooth PC Fernshade! - protection off"},
    };
    for (const Case& c : cases) EXPECT_EQ(tip(c.state, c.now), c.tip);

    history.recordPage(kPhone, false, 5120ms, kStart + 10s);
    // Every phone has now missed; the 12 s count from the freshest answer at +2s, and 302 s gives
    // 300 s, which is 5 min.
    EXPECT_EQ(tip(ProtectionState::ACTIVE, 14s), "Bluetooth PC Fernshade! - protecting - no phone near (12 s)");
    EXPECT_EQ(tip(ProtectionState::LOCKED, 14s), "Bluetooth PC Fernshade! - locked - no chosen phone near (12 s)");
    EXPECT_EQ(tip(ProtectionState::LOCKED, 302s), "Bluetooth PC Fernshade! - locked - no chosen phone near (5 min)");
}

TEST_F(PresenceTipTest, ALongNameIsShortenedAndTheStateKept) {
    choose(kPhone, "The phone with a very long name that nobody could ever read in a tip");
    history.recordPage(kPhone, true, 500ms, kStart);
    for (const ProtectionState state : {ProtectionState::ACTIVE, ProtectionState::ACTIVE_MANUALLY}) {
        const std::string text = tip(state, 7199s);  // "seen 119 min ago": the longest tail
        EXPECT_EQ(text.size(), kTipLength) << text;
        EXPECT_EQ(text.rfind("Bluetooth PC Fernshade! - ", 0), 0u) << text;
        EXPECT_NE(text.find("... seen 119 min ago"), std::string::npos) << text;
    }
    // A shorter tail leaves room for a little more of the name.
    EXPECT_EQ(tip(ProtectionState::ACTIVE, 2s), "Bluetooth PC Fernshade! - protecting - The phon... seen 2 s ago");
}

TEST_F(PresenceTipTest, NoTipIsLongerThanTheRecordHolds) {
    choose(kPhone, "Test phone");
    history.recordPage(kPhone, true, 500ms, kStart);
    history.recordPage(kPhone, false, 5120ms, kStart + 1s);
    for (const ProtectionState state : {ProtectionState::INACTIVE, ProtectionState::ACTIVE, ProtectionState::LOCKED,
                                        ProtectionState::ACTIVE_MANUALLY}) {
        for (const auto now : {2s, 7199s, 360000s}) {
            const std::string text = tip(state, now);
            EXPECT_LE(text.size(), kTipLength) << text;
            EXPECT_EQ(text.rfind("Bluetooth PC Fernshade! - ", 0), 0u) << text;
        }
    }
    // With no name to shorten, the longest tail itself is cut at kTipLength.
    EXPECT_EQ(tip(ProtectionState::ACTIVE_MANUALLY, 7199s), "Bluetooth PC Fernshade! - on, unlocked - no phone near (119 min");
}

// Below 120 s the text is in seconds, below 7200 s in minutes, then in hours, always rounded down;
// a negative span reads 0 s.
TEST(ElapsedText, WholeUnitsRoundedDown) {
    EXPECT_EQ(elapsedText(-5ms), "0 s");
    EXPECT_EQ(elapsedText(119999ms), "119 s");
    EXPECT_EQ(elapsedText(120s), "2 min");
    EXPECT_EQ(elapsedText(7199s), "119 min");
    EXPECT_EQ(elapsedText(7200s), "2 h");
}

}  // namespace
}  // namespace fernshade
