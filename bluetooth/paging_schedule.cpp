#include "bluetooth/paging_schedule.h"

#include <algorithm>
#include <tuple>

#include "bluetooth/device_address.h"

namespace fernshade {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

milliseconds atLeastOne(std::uint8_t count, milliseconds unit) { return unit * std::max<int>(count, 1); }

// Ranks of a candidate page. The first three go before anything else; from
// kPresent on the due time decides, the rank only breaks a tie.
constexpr int kRecheck = 0;
constexpr int kUnpaged = 1;
constexpr int kLately = 1;
constexpr int kPresent = 2;
constexpr int kAbsent = 3;

}  // namespace

PagingTimes PagingTimes::fromOptions(const wcl::ProximityOptions& options) {
    PagingTimes times;
    times.passInterval = atLeastOne(options.passIntervalSeconds, seconds(1));
    times.absentRetry = atLeastOne(options.absentRetryPasses, times.passInterval);
    times.answerLifetime = atLeastOne(options.passTimeLimitSeconds, seconds(1));
    return times;
}

void PagingSchedule::setTargets(const std::vector<std::string>& addresses) {
    std::vector<Target> next;
    for (const std::string& text : addresses) {
        const auto parsed = parseDeviceAddress(text);
        if (!parsed) continue;
        std::string address = formatDeviceAddress(*parsed);
        const bool duplicate =
            std::any_of(next.begin(), next.end(), [&](const Target& t) { return t.address == address; });
        if (duplicate) continue;
        Target target;
        if (const Target* known = find(address)) target = *known;
        target.text = text;
        target.address = std::move(address);
        next.push_back(std::move(target));
    }
    targets_ = std::move(next);
}

void PagingSchedule::beginRun(PagingInstant now) {
    if (radioGone_) radioReturned(now);
    for (Target& target : targets_) {
        if (target.known != Known::Present) continue;
        target.answeredAt = now;
        target.recheckFirst = true;
    }
}

PagingSchedule::Target* PagingSchedule::find(const std::string& address) {
    for (Target& target : targets_) {
        if (target.address == address) return &target;
    }
    return nullptr;
}

bool PagingSchedule::anyPresentOwed() const {
    return std::any_of(targets_.begin(), targets_.end(),
                       [](const Target& t) { return t.known == Known::Present && t.owed; });
}

bool PagingSchedule::anyPresent() const {
    return std::any_of(targets_.begin(), targets_.end(), [](const Target& t) { return t.known == Known::Present; });
}

bool PagingSchedule::lostLately(const Target& target) const {
    return target.answeredAt != PagingInstant{} && target.lastEnd - target.answeredAt <= times_.answerLifetime;
}

// An absent or new phone waits while a present one has not had its page since
// the last page of an absent or new phone: so a present phone is paged between
// any two of the long, failing pages, and its answer stays fresh. While a
// phone is present the user is there, and an absent phone is paged only every
// absentRetry, leaving the radio to the present phones, whose pages notice a
// leave. While none is present the radio has nothing else to do: absent
// phones are paged back to back, in turn, so that a returning phone is heard
// within about one page. A phone that answered lately goes before the others:
// its lost pages are the ones that could lock the desktop under its owner.
std::optional<PagingSchedule::Candidate> PagingSchedule::candidate(const Target& target, bool presentOwed,
                                                                   bool somePresent) const {
    switch (target.known) {
    case Known::Unpaged:
        if (presentOwed) return std::nullopt;
        return Candidate{kUnpaged, PagingInstant::min()};
    case Known::Present:
        if (target.recheckFirst) return Candidate{kRecheck, PagingInstant::min()};
        return Candidate{kPresent, target.lastStart + times_.passInterval};
    case Known::Absent:
        if (target.retrySoon) return Candidate{kRecheck, PagingInstant::min()};
        if (presentOwed) return std::nullopt;
        if (lostLately(target)) return Candidate{kLately, target.lastEnd};
        if (!somePresent) return Candidate{kAbsent, target.lastEnd};
        return Candidate{kAbsent, target.lastEnd + times_.absentRetry};
    }
    return std::nullopt;
}

std::optional<PagingInstant> PagingSchedule::nextDue() const {
    if (underWay_) return std::nullopt;
    const bool presentOwed = anyPresentOwed();
    const bool somePresent = anyPresent();
    std::optional<PagingInstant> earliest;
    for (const Target& target : targets_) {
        const auto c = candidate(target, presentOwed, somePresent);
        if (c && (!earliest || c->due < *earliest)) earliest = c->due;
    }
    if (earliest && radioGone_) earliest = std::max(*earliest, radioGoneAt_ + times_.absentRetry);
    return earliest;
}

std::optional<std::string> PagingSchedule::startNextPage(PagingInstant now) {
    if (underWay_) return std::nullopt;
    if (radioGone_ && now < radioGoneAt_ + times_.absentRetry) return std::nullopt;
    const bool presentOwed = anyPresentOwed();
    const bool somePresent = anyPresent();
    Target* best = nullptr;
    std::tuple<int, PagingInstant, int> bestKey{};
    for (Target& target : targets_) {
        const auto c = candidate(target, presentOwed, somePresent);
        if (!c || c->due > now) continue;
        const std::tuple<int, PagingInstant, int> key{c->rank < kPresent ? c->rank : kPresent, c->due, c->rank};
        if (!best || key < bestKey) {
            best = &target;
            bestKey = key;
        }
    }
    if (!best) return std::nullopt;

    if (best->known == Known::Present) {
        best->owed = false;
    } else {
        for (Target& target : targets_) {
            if (target.known == Known::Present) target.owed = true;
        }
    }
    best->lastStart = now;
    underWay_ = best->address;
    return best->address;
}

bool PagingSchedule::finishPage(const std::string& address, PageResult result, PagingInstant now) {
    if (!underWay_ || *underWay_ != address) return false;
    underWay_.reset();

    if (result == PageResult::RadioGone) {
        if (!radioGone_) {
            // The page that found the radio gone says nothing about its phone:
            // freeze on what was known before it began.
            frozen_.clear();
            for (const Target& target : targets_) {
                if (target.known == Known::Present && now - target.answeredAt <= times_.answerLifetime) {
                    frozen_.push_back(target.address);
                }
            }
            radioGone_ = true;
        }
        radioGoneAt_ = now;
        return false;
    }

    Target* target = find(address);
    const bool seenBefore = target && counted(*target, now);
    if (radioGone_) radioReturned(now);
    if (!target) return false;
    target->lastEnd = now;
    target->recheckFirst = false;
    if (result == PageResult::Present) {
        target->known = Known::Present;
        target->answeredAt = now;
        target->retrySoon = false;
    } else {
        target->retrySoon = target->known == Known::Present;
        target->known = Known::Absent;
        target->owed = false;
    }
    return counted(*target, now) != seenBefore;
}

// The phones frozen in the passes stay present, as if they had just answered,
// until their own pages say otherwise.
void PagingSchedule::radioReturned(PagingInstant now) {
    for (Target& target : targets_) {
        const bool wasFrozen = std::find(frozen_.begin(), frozen_.end(), target.address) != frozen_.end();
        if (wasFrozen && target.known == Known::Present) target.answeredAt = now;
    }
    frozen_.clear();
    radioGone_ = false;
}

bool PagingSchedule::answerCounts(const Target& target, PagingInstant now) const {
    return target.known == Known::Present && now - target.answeredAt <= times_.answerLifetime;
}

bool PagingSchedule::counted(const Target& target, PagingInstant now) const {
    if (radioGone_) return std::find(frozen_.begin(), frozen_.end(), target.address) != frozen_.end();
    return answerCounts(target, now);
}

SeenPhones PagingSchedule::pass(PagingInstant now) const {
    SeenPhones seen;
    seen.radioGone = radioGone_;
    for (const Target& target : targets_) {
        if (counted(target, now)) seen.addresses.push_back(target.text);
    }
    return seen;
}

}  // namespace fernshade
