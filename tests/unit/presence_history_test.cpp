// The presence history with time passed in as a fake clock: the pages of a
// few phones at chosen moments, and what the status window would read.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bluetooth/presence_history.h"

namespace fernshade {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr auto kStart = PresenceInstant{} + 100000s;
const std::string kPhone = "00:1A:7D:DA:71:13";
const std::string kOther = "00:1A:7D:DA:71:99";

class PresenceHistoryTest : public ::testing::Test {
protected:
    void answered(const std::string& phone, milliseconds at, milliseconds took = 800ms) {
        history.recordPage(phone, true, took, kStart + at);
    }
    void missed(const std::string& phone, milliseconds at) { history.recordPage(phone, false, 5120ms, kStart + at); }
    PhoneFigures figures(const std::string& phone, milliseconds now) {
        auto found = history.figures(phone, kStart + now);
        EXPECT_TRUE(found.has_value());
        return found.value_or(PhoneFigures{});
    }
    milliseconds silence(milliseconds now) { return history.longestSilence(kStart + now).value_or(-1ms); }

    PresenceHistory history;
};

TEST_F(PresenceHistoryTest, NoPageYetLeavesEveryFigureEmpty) {
    history.setPhones({kPhone});
    const PhoneFigures phone = figures(kPhone, 5s);
    EXPECT_EQ(phone.heard, PhoneHeard::NotYet);
    EXPECT_FALSE(phone.lastAnswerAt);
    EXPECT_FALSE(phone.lastAnswerTook);
    EXPECT_EQ(phone.answeredRecently + phone.missedRecently, 0);
    EXPECT_FALSE(history.longestSilence(kStart + 5s));
    EXPECT_FALSE(history.lastPageAt());
}

TEST_F(PresenceHistoryTest, LastAnswerAndStateFollowTheNewestPage) {
    history.setPhones({kPhone});
    answered(kPhone, 1s, 300ms);
    answered(kPhone, 2s, 1200ms);
    PhoneFigures phone = figures(kPhone, 3s);
    EXPECT_EQ(phone.heard, PhoneHeard::Near);
    EXPECT_EQ(phone.lastAnswerAt, kStart + 2s);
    EXPECT_EQ(phone.lastAnswerTook, 1200ms);

    // A missed page makes it away, and its last answer stays the one before.
    missed(kPhone, 8s);
    phone = figures(kPhone, 9s);
    EXPECT_EQ(phone.heard, PhoneHeard::Away);
    EXPECT_EQ(phone.lastAnswerAt, kStart + 2s);
    EXPECT_EQ(phone.lastAnswerTook, 1200ms);
}

TEST_F(PresenceHistoryTest, CountsOnlyThePagesOfTheLastTenMinutes) {
    history.setPhones({kPhone});
    missed(kPhone, 0s);      // exactly ten minutes before the question: out
    answered(kPhone, 1s);    // in
    missed(kPhone, 300s);    // in
    answered(kPhone, 599s);  // in
    answered(kPhone, 600s);  // the question's own moment: in
    const PhoneFigures phone = figures(kPhone, 600s);
    EXPECT_EQ(phone.answeredRecently, 3);
    EXPECT_EQ(phone.missedRecently, 1);
    ASSERT_EQ(phone.recentPages.size(), 4u);
    EXPECT_EQ(phone.recentPages.front().endedAt, kStart + 1s);
    EXPECT_EQ(phone.recentPages.back().endedAt, kStart + 600s);

    // Twenty minutes on, nothing is recent any more, but the last answer stays.
    const PhoneFigures later = figures(kPhone, 1200s);
    EXPECT_EQ(later.answeredRecently + later.missedRecently, 0);
    EXPECT_EQ(later.lastAnswerAt, kStart + 600s);
}

TEST_F(PresenceHistoryTest, LongestSilenceSpansEveryChosenPhone) {
    history.setPhones({kPhone, kOther});
    // kPhone answers every second up to 10 s, then misses; kOther answers at
    // 14 s and 15 s: 4 s without any answer, although kPhone alone was silent longer.
    for (int s = 0; s <= 10; ++s) answered(kPhone, std::chrono::seconds(s));
    missed(kPhone, 13s);
    answered(kOther, 14s);
    answered(kOther, 15s);
    EXPECT_EQ(silence(16s), 4s);

    // Then neither answers: the silence open since 15 s grows with each missed page.
    missed(kPhone, 21s);
    missed(kOther, 27s);
    EXPECT_EQ(silence(28s), 12s);
}

TEST_F(PresenceHistoryTest, LongestSilenceKeepsToTheLastHour) {
    history.setPhones({kPhone});
    answered(kPhone, 0s);
    answered(kPhone, 20s);  // a 20 s silence, ended at 20 s
    answered(kPhone, 25s);  // a 5 s one
    // Then an answer every 5 s, the questions asked as time goes by.
    struct Case {
        std::chrono::seconds now;
        milliseconds longest;
    };
    std::chrono::seconds next = 30s;
    for (const Case& c : {Case{3600s, 20s},     // the 20 s silence lies wholly within the hour
                          Case{3610s, 10s},     // half of it left in the window
                          Case{3620s, 5s},      // gone; the 5 s silences remain
                          Case{3700s, 5s}}) {
        for (; next <= c.now; next += 5s) answered(kPhone, next);
        EXPECT_EQ(silence(c.now), c.longest) << "at " << c.now.count() << " s";
    }
}

TEST_F(PresenceHistoryTest, AStoppedSenderIsNoSilence) {
    history.setPhones({kPhone});
    answered(kPhone, 0s);
    missed(kPhone, 6s);
    // Protection off for ten minutes, then on again: the phone answers at once.
    answered(kPhone, 606s);
    answered(kPhone, 607s);
    EXPECT_EQ(silence(608s), 6s);
}

TEST_F(PresenceHistoryTest, ARemovedPhoneLosesItsPagesAndTheOthersKeepTheirs) {
    history.setPhones({kPhone, kOther});
    answered(kPhone, 1s);
    answered(kOther, 2s);
    history.setPhones({"00-1a-7d-da-71-13"});  // kPhone again, in another spelling
    EXPECT_FALSE(history.figures(kOther, kStart + 3s));
    EXPECT_EQ(history.phones(), std::vector<std::string>{"00-1a-7d-da-71-13"});
    EXPECT_EQ(figures(kPhone, 3s).lastAnswerAt, kStart + 1s);

    // A page of the removed phone still on its way is dropped; chosen again,
    // the phone starts afresh.
    answered(kOther, 3s);
    history.setPhones({kPhone, kOther});
    const PhoneFigures other = figures(kOther, 4s);
    EXPECT_EQ(other.heard, PhoneHeard::NotYet);
    EXPECT_EQ(other.answeredRecently, 0);
}

TEST_F(PresenceHistoryTest, PagesKeptPerPhoneAreBounded) {
    history.setPhones({kPhone});
    // A page every 100 ms for ten minutes: more than a phone keeps.
    for (int i = 0; i < 6000; ++i) answered(kPhone, milliseconds(100 * i), 50ms);
    const PhoneFigures phone = figures(kPhone, 600s);
    EXPECT_EQ(phone.recentPages.size(), PresenceHistory::kPagesPerPhone);
    EXPECT_EQ(phone.recentPages.back().endedAt, kStart + 599900ms);
}

TEST(SliderAdviceTest, NamesThePositionThatKeepsTwoSecondsOfMargin) {
    struct Case {
        milliseconds silence;
        std::int32_t position;  // the lock slider's position in force
        bool tooClose;
        std::optional<std::int32_t> advised;
    };
    const std::vector<Case> cases{
        {0ms, 0, false, {}},          // delay 5 s, nothing heard wrong
        {3000ms, 0, false, {}},       // delay 5 s, exactly 2 s to spare
        {3001ms, 0, true, 1},         // delay 5 s: 10 s would do
        {8500ms, 0, true, 2},         // beyond 10 - 2: 15 s
        {7400ms, 1, false, {}},       // "7.4 s" beside 10 s
        {29000ms, 10, true, 5},       // position 10 (30 s) is not the next one up: 48 s
        {190001ms, 9, true, {}},      // delay 192 s: no longer delay to offer
        {190000ms, 9, false, {}},     // delay 192 s, exactly 2 s to spare
        {400000ms, 9, true, {}},      // a silence longer than every delay
    };
    for (const Case& c : cases) {
        const SliderAdvice advice = sliderAdvice(c.silence, c.position);
        EXPECT_EQ(advice.tooClose, c.tooClose) << c.silence.count() << " ms at position " << c.position;
        EXPECT_EQ(advice.position, c.advised) << c.silence.count() << " ms at position " << c.position;
    }
}

}  // namespace
}  // namespace fernshade
