#include "platform/wake_event.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace fernshade {

struct WakeEvent::Waiter {
    HANDLE event = nullptr;
    // Keeps the flag and the event alike when two threads set and reset at once.
    std::mutex change;
};

WakeEvent::WakeEvent() : waiter_(std::make_unique<Waiter>()) {
    // Manual reset: raised, it stays raised for every wait until reset().
    waiter_->event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!waiter_->event) throw std::runtime_error("cannot create an event");
}

WakeEvent::~WakeEvent() { CloseHandle(waiter_->event); }

void WakeEvent::set() {
    std::lock_guard lock(waiter_->change);
    set_.store(true, std::memory_order_release);
    SetEvent(waiter_->event);
}

void WakeEvent::reset() {
    std::lock_guard lock(waiter_->change);
    set_.store(false, std::memory_order_release);
    ResetEvent(waiter_->event);
}

bool WakeEvent::waitFor(std::chrono::milliseconds duration) const {
    if (isSet()) return true;
    // INFINITE is the largest DWORD: longer waits are cut to just under it.
    const auto limit = static_cast<long long>(INFINITE) - 1;
    const auto ms = static_cast<DWORD>(std::clamp<long long>(duration.count(), 0, limit));
    WaitForSingleObject(waiter_->event, ms);
    return isSet();
}

}  // namespace fernshade
