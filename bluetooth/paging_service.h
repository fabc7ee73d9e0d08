// Runs a PagingSchedule: one paging thread pages the chosen phones one at a
// time, while the sender's worker raises a pass about every pass interval with
// the phones seen recently. The paging thread belongs to the service, not to
// a run: a sender that stops does not wait for the page under way (up to the
// page timeout, about 5 s, which would freeze the UI thread and its input
// hooks); that page ends on its own and its answer is kept for the next run.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "bluetooth/paging_schedule.h"
#include "bluetooth/wcl.h"

namespace fernshade {

class PagingService {
public:
    // `pager` must outlive the service. `fixedTimes`, when given, replaces the
    // times the options would give (tests run on shorter ones).
    explicit PagingService(Pager& pager, std::optional<PagingTimes> fixedTimes = std::nullopt);
    // Waits for the page under way, if any, to end.
    ~PagingService();
    PagingService(const PagingService&) = delete;
    PagingService& operator=(const PagingService&) = delete;

    // A RadioBackend::runProximity: pages while it runs, delivers a pass at
    // once and then every pass interval, and one more whenever a page takes a
    // phone into the passes or out of them; takes a changed target list at the next pass, and returns as
    // soon as `stop` is requested. One run at a time.
    // Throws std::system_error when the paging thread cannot be made.
    void runProximity(const wcl::ProximityOptions& options, const wcl::ProximityTargets& targets,
                      wcl::PassSink& sink, const wcl::StopSignal& stop);

    // For tests: whether a page is under way, and how many have ended.
    bool pageUnderWay() const;
    std::uint64_t pagesDone() const;

private:
    void pagingLoop() noexcept;
    PageResult pageSafely(const std::string& address) noexcept;
    // The pass at `now`; the lock is held.
    wcl::SearchPass passAt(PagingInstant now);

    Pager& pager_;
    const std::optional<PagingTimes> fixedTimes_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    PagingSchedule schedule_;
    bool running_ = false;
    bool quitting_ = false;
    wcl::PassSink* sink_ = nullptr;  // the running run's, for the passes of news
    std::uint64_t pagesDone_ = 0;
    std::thread thread_;
};

}  // namespace fernshade
