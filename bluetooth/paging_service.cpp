#include "bluetooth/paging_service.h"

#include <utility>

#include "platform/debug_log.h"

namespace fernshade {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

PagingService::PagingService(Pager& pager, std::optional<PagingTimes> fixedTimes)
    : pager_(pager), fixedTimes_(fixedTimes) {}

PagingService::~PagingService() {
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool PagingService::pageUnderWay() const {
    std::lock_guard lock(mutex_);
    return schedule_.pageUnderWay();
}

std::uint64_t PagingService::pagesDone() const {
    std::lock_guard lock(mutex_);
    return pagesDone_;
}

PageResult PagingService::pageSafely(const std::string& address) noexcept {
    try {
        return pager_.page(address);
    } catch (...) {
        logCurrentFailure("page");
        return PageResult::Absent;
    }
}

void PagingService::pagingLoop() noexcept {
    std::unique_lock lock(mutex_);
    while (!quitting_) {
        if (!running_) {
            wake_.wait(lock);
            continue;
        }
        if (auto address = schedule_.startNextPage(Clock::now())) {
            lock.unlock();
            const auto began = Clock::now();
            const PageResult result = pageSafely(*address);
            lock.lock();
            const auto now = Clock::now();
            // A page without a radio says nothing of the phone.
            if (result != PageResult::RadioGone && sink_) {
                sink_->pageEnded(wcl::PageReport{*address, result == PageResult::Present,
                                                 std::chrono::duration_cast<std::chrono::milliseconds>(now - began),
                                                 now});
            }
            // A phone that joins or leaves the passes is raised at once: a user
            // who has just come back should not wait for the next regular pass.
            if (schedule_.finishPage(*address, result, now) && sink_) {
                try {
                    sink_->deliver(passAt(now));
                } catch (...) {
                    // The next regular pass carries the phone all the same.
                    logCurrentFailure("pass after a page");
                }
            }
            ++pagesDone_;
            continue;
        }
        if (const auto due = schedule_.nextDue()) {
            wake_.wait_until(lock, *due);
        } else {
            wake_.wait(lock);
        }
    }
}

wcl::SearchPass PagingService::passAt(PagingInstant now) {
    SeenPhones seen = schedule_.pass(now);
    wcl::SearchPass pass;
    pass.radioGone = seen.radioGone;
    for (std::string& address : seen.addresses) pass.devices.add(wcl::Device{std::move(address), {}, {}});
    return pass;
}

void PagingService::runProximity(const wcl::ProximityOptions& options, const wcl::ProximityTargets& targets,
                                 wcl::PassSink& sink, const wcl::StopSignal& stop) {
    const PagingTimes times = fixedTimes_ ? *fixedTimes_ : PagingTimes::fromOptions(options);
    std::uint64_t version = 0;
    {
        std::lock_guard lock(mutex_);
        schedule_.setTimes(times);
        schedule_.setTargets(targets.get(version));
        schedule_.beginRun(Clock::now());
        if (!thread_.joinable()) thread_ = std::thread(&PagingService::pagingLoop, this);
        running_ = true;
        sink_ = &sink;
    }
    wake_.notify_all();

    // Whatever ends the run, the paging thread goes idle after its page.
    struct EndRun {
        PagingService& service;
        ~EndRun() {
            std::lock_guard lock(service.mutex_);
            service.running_ = false;
            service.sink_ = nullptr;
        }
    } endRun{*this};

    while (!stop.stopRequested()) {
        if (targets.version() != version) {
            {
                std::lock_guard lock(mutex_);
                schedule_.setTargets(targets.get(version));
            }
            wake_.notify_all();
        }
        {
            // Delivered under the lock, so that passes from this thread and
            // the paging thread reach the sender in the order they were taken.
            std::lock_guard lock(mutex_);
            sink.deliver(passAt(Clock::now()));
        }
        if (!stop.sleepFor(times.passInterval)) return;
    }
}

}  // namespace fernshade
