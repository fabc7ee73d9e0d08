/*
 * Counts wrong passwords in a row, stopping at the int32 maximum, and turns that count into a
 * doubling wait.
 */
#include "engine/guessing_brake.h"

#include <limits>

namespace fernshade {

void GuessingBrake::wrongPassword() {
    if (wrongInARow_ < std::numeric_limits<std::int32_t>::max()) ++wrongInARow_;
}

std::uint32_t GuessingBrake::waitBeforeCheckMs() const {
    if (wrongInARow_ < kFreeGuesses) return 0;
    std::uint32_t wait = kFirstWaitMs;
    // Runs of 5, 6 and 9 give 1000, 2000 and 16000 ms. A run of 10 reaches 32000 ms and is capped
    // at 30000; the cap also ends the loop for huge counts.
    for (std::int32_t more = wrongInARow_ - kFreeGuesses; more > 0 && wait < kLongestWaitMs; --more) wait *= 2;
    return wait < kLongestWaitMs ? wait : kLongestWaitMs;
}

}  // namespace fernshade
