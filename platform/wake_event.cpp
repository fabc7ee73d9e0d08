#include "platform/wake_event.h"

// The Windows waiter lives in win32/wake_event.cpp.
#ifndef _WIN32

#include <condition_variable>
#include <mutex>

namespace fernshade {

struct WakeEvent::Waiter {
    std::mutex mutex;
    std::condition_variable wake;
};

WakeEvent::WakeEvent() : waiter_(std::make_unique<Waiter>()) {}
WakeEvent::~WakeEvent() = default;

void WakeEvent::set() {
    {
        // Under the lock, so that a waiter between its look and its wait still hears it.
        std::lock_guard lock(waiter_->mutex);
        set_.store(true, std::memory_order_release);
    }
    waiter_->wake.notify_all();
}

void WakeEvent::reset() {
    std::lock_guard lock(waiter_->mutex);
    set_.store(false, std::memory_order_release);
}

bool WakeEvent::waitFor(std::chrono::milliseconds duration) const {
    std::unique_lock lock(waiter_->mutex);
    return waiter_->wake.wait_for(lock, duration, [this] { return isSet(); });
}

}  // namespace fernshade

#endif
