// Slows guessing down: after a run of wrong passwords, on the cover and in
// the access prompt together, each further check waits before it is made,
// twice as long each time up to a ceiling.
#pragma once

#include <cstdint>

namespace fernshade {

class GuessingBrake {
public:
    // Wrong passwords in a row that are checked at once.
    static constexpr std::int32_t kFreeGuesses = 5;
    static constexpr std::uint32_t kFirstWaitMs = 1000;
    static constexpr std::uint32_t kLongestWaitMs = 30000;

    void wrongPassword();
    // A right password, or an unlock: the run is over.
    void reset() { wrongInARow_ = 0; }

    // How long the next check waits before it is made: 0 while the run is
    // shorter than kFreeGuesses, then kFirstWaitMs doubling to kLongestWaitMs.
    std::uint32_t waitBeforeCheckMs() const;
    std::int32_t wrongInARow() const { return wrongInARow_; }

private:
    std::int32_t wrongInARow_ = 0;
};

}  // namespace fernshade
