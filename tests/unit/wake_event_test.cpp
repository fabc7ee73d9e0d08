// Built natively and into the Windows Bluetooth tests, for each platform's waiter.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/wake_event.h"

namespace fernshade {
namespace {

using namespace std::chrono_literals;

TEST(WakeEvent, AWaitEndsWithTheFlagOrItsTimeLimit) {
    WakeEvent event;
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(event.waitFor(20ms)) << "nobody raised it";
    EXPECT_FALSE(event.waitFor(0ms));

    event.set();
    EXPECT_TRUE(event.isSet());
    // Raised, it stays raised for every wait, however long.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(event.waitFor(std::chrono::hours(24 * 365)));

    event.reset();
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(event.waitFor(20ms)) << "a reset event waits again";
}

TEST(WakeEvent, ASetFromAnotherThreadCutsALongWaitShort) {
    WakeEvent event;
    for (int round = 0; round < 2; ++round) {  // the second round after a reset
        event.reset();
        std::thread raiser([&] {
            std::this_thread::sleep_for(50ms);
            event.set();
        });
        const auto before = std::chrono::steady_clock::now();
        EXPECT_TRUE(event.waitFor(60s));
        // Far below the minute: woken, not timed out.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
        raiser.join();
    }
}

}  // namespace
}  // namespace fernshade
