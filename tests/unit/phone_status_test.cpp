// The status window's words for a few scripted worlds, at a fake clock's moments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bluetooth/phone_status.h"

namespace fernshade {
namespace {

using namespace std::chrono_literals;

// 100000 s past the clock's zero, so an hour's look-back (3600 s) from any moment here stays after
// zero.
constexpr auto kStart = PresenceInstant{} + 100000s;
const std::string kPhone = "00:1A:7D:DA:71:13";
const std::string kOther = "00:1A:7D:DA:71:99";

// Positions map to marks: 0 is 5 s, 1 is 10 s, then 15 s, and the sixth is 48 s. Advice appears
// once silence plus 2 s exceeds the delay: 7.4 + 2 = 9.4 fits 10 s, but 8.1 + 2 = 10.1 does not
// and moves to 15 s. At 192 s, 191 + 2 = 193 exceeds even the longest delay.
TEST(SilenceSentence, SaysTheSilenceTheDelayAndTheSliderThatKeepsTheMargin) {
    struct Case {
        std::optional<std::chrono::milliseconds> silence;
        std::int32_t position;
        bool chosen;
        std::string sentence;
    };
    const std::vector<Case> cases{
        {7400ms, 1, true, "Longest silence in the last hour: 7.4 s. Your lock delay: 10 s."},
        {8100ms, 1, true,
         "Longest silence in the last hour: 8.1 s. Your lock delay: 10 s. To keep 2 s to spare, set the lock "
         "slider to 15 s (its 3rd mark from the left)."},
        {3500ms, 0, true,
         "Longest silence in the last hour: 3.5 s. Your lock delay: 5 s. To keep 2 s to spare, set the lock "
         "slider to 10 s (its 2nd mark from the left)."},
        {191000ms, 9, true,
         "Longest silence in the last hour: 3 min. Your lock delay: 192 s. Even the longest lock delay, 192 s, "
         "would not keep 2 s to spare."},
        {45000ms, 10, true,
         "Longest silence in the last hour: 45 s. Your lock delay: 30 s. To keep 2 s to spare, set the lock "
         "slider to 48 s (its 6th mark from the left)."},
        {std::nullopt, 5, true, "No chosen phone has been paged yet. Your lock delay: 48 s."},
        {std::nullopt, 5, false, "No phone is chosen. Your lock delay: 48 s."},
    };
    for (const Case& c : cases) EXPECT_EQ(silenceSentence(c.silence, c.position, c.chosen), c.sentence);
}

TEST(PhoneStatus, ARowPerChosenPhoneInPlainWords) {
    PresenceHistory history;
    FavoriteCollection phones;
    clsFavorite named;
    named.sFavoriteAddress = kPhone;
    named.sFavoriteName = "Test phone";
    clsFavorite unnamed;
    unnamed.sFavoriteAddress = kOther;
    ASSERT_TRUE(phones.add(named));
    ASSERT_TRUE(phones.add(unnamed));
    history.setPhones({kPhone, kOther});
    // The silences are measured between answers, 1 s and 9 s, giving 8.0 s. The miss at 7 s does
    // not break that silence.
    history.recordPage(kPhone, true, 800ms, kStart + 1s);
    history.recordPage(kPhone, false, 5120ms, kStart + 7s);
    history.recordPage(kPhone, true, 1250ms, kStart + 9s);

    // Position 1 is the 10 s lock delay, so the 8.0 s silence plus 2 s fits and no advice follows.
    const PhoneStatus status = phoneStatus(history, phones, 1, kStart + 12s);
    EXPECT_EQ(status.lockDelay, 10s);
    EXPECT_EQ(status.sentence, "Longest silence in the last hour: 8.0 s. Your lock delay: 10 s.");
    ASSERT_EQ(status.rows.size(), 2u);
    EXPECT_EQ(status.rows[0].title, "Test phone (00:1A:7D:DA:71:13)");
    EXPECT_EQ(status.rows[0].state, "Near");
    // The last answer came at 9 s, 3 s before 12 s, and its 1250 ms shows as 1.2 s.
    EXPECT_EQ(status.rows[0].lastAnswer, "Last answer: 3 s ago, after 1.2 s");
    EXPECT_EQ(status.rows[0].pages, "Last 10 minutes: 2 pages answered, 1 missed");
    // One chart entry per recorded page.
    EXPECT_EQ(status.rows[0].chart.size(), 3u);
    // With no name set, the title is the bare address.
    EXPECT_EQ(status.rows[1].title, kOther);
    EXPECT_EQ(status.rows[1].state, "Not yet heard");
    EXPECT_EQ(status.rows[1].lastAnswer, "No answer yet");
    EXPECT_EQ(status.rows[1].pages, "Last 10 minutes: 0 pages answered, 0 missed");

    // A phone removed while the window shows it is gone at the next update.
    phones.remove(kPhone);
    history.setPhones({kOther});
    const PhoneStatus after = phoneStatus(history, phones, 1, kStart + 13s);
    ASSERT_EQ(after.rows.size(), 1u);
    EXPECT_EQ(after.rows[0].title, kOther);
}

}  // namespace
}  // namespace fernshade
