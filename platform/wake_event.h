// A flag that one thread raises and another waits for, with a time limit.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

namespace fernshade {

class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    void set();
    void reset();
    // Costs no system call: a waiting thread may look as often as it likes.
    bool isSet() const { return set_.load(std::memory_order_acquire); }
    // Waits up to `duration`; true when the flag is raised (at once or during the wait).
    bool waitFor(std::chrono::milliseconds duration) const;

private:
    // The platform's wait; under Wine a single wait on one event is one
    // server request, where a condition variable's timed wait costs two.
    struct Waiter;
    std::atomic<bool> set_{false};
    std::unique_ptr<Waiter> waiter_;
};

}  // namespace fernshade
