// The waits before password checks after a run of wrong ones.
#include "engine/guessing_brake.h"

#include <gtest/gtest.h>

#include <vector>

namespace fernshade {
namespace {

TEST(GuessingBrake, FiveFreeGuessesThenOneSecondDoublingToThirty) {
    GuessingBrake brake;
    std::vector<std::uint32_t> waits;
    // waits[k] is the wait after k wrong passwords in a row: zero for k below 5, then 1000 ms
    // doubling per wrong one, until 32000 would pass the 30000 ceiling.
    for (int wrong = 0; wrong < 12; ++wrong) {
        waits.push_back(brake.waitBeforeCheckMs());
        brake.wrongPassword();
    }
    EXPECT_EQ(waits, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 1000, 2000, 4000, 8000, 16000, 30000, 30000}));
}

TEST(GuessingBrake, ARightPasswordEndsTheRun) {
    GuessingBrake brake;
    for (int wrong = 0; wrong < 7; ++wrong) brake.wrongPassword();
    // Seven wrong: 1000 doubled twice, 4000 ms.
    EXPECT_EQ(brake.waitBeforeCheckMs(), 4000u);
    brake.reset();
    EXPECT_EQ(brake.wrongInARow(), 0);
    EXPECT_EQ(brake.waitBeforeCheckMs(), 0u);
    for (int wrong = 0; wrong < 5; ++wrong) brake.wrongPassword();
    EXPECT_EQ(brake.waitBeforeCheckMs(), 1000u) << "a new run starts from the beginning";
}

TEST(GuessingBrake, AVeryLongRunStaysAtTheCeiling) {
    GuessingBrake brake;
    // A hundred thousand doublings must not overflow; the wait stays at kLongestWaitMs.
    for (int wrong = 0; wrong < 100000; ++wrong) brake.wrongPassword();
    EXPECT_EQ(brake.waitBeforeCheckMs(), GuessingBrake::kLongestWaitMs);
}

}  // namespace
}  // namespace fernshade
