/*
 * Converts between simulated nanosecond durations and seconds, supplies a seeded generator with a
 * way to derive separate stream seeds from one base, checks phone tracks and decides what each
 * page gives. pageOutcome takes the caller's Random and walks the track's ordered intervals from
 * the page's start to its timeout deadline. It answers at the first interval that lasts through a
 * drawn scan time. Every page draws the loss and a first scan before the loss is looked at.
 */
#include "tools/presence_sim/radio_model.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace fernshade::presence_sim {

// Rounds to the nearest nanosecond, so a product just under a whole count such as 0.1 s still
// gives exactly 100000000 ns.
SimDuration fromSeconds(double seconds) { return SimDuration(static_cast<std::int64_t>(std::llround(seconds * 1e9))); }

double toSeconds(SimDuration duration) { return static_cast<double>(duration.count()) / 1e9; }

// splitmix64: every output of a counter-based stream is well mixed.
std::uint64_t Random::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits of a draw and scales them by 2^-53, so the result is a multiple of 2^-53
// and never reaches 1.
double Random::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

// The base is mixed once, then a, b and c are folded in one after another, each through a fresh
// generator seeded from the running value; swapping a and b gives a different seed.
std::uint64_t streamSeed(std::uint64_t base, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    Random mix(base);
    std::uint64_t seed = mix.next();
    for (std::uint64_t part : {a, b, c}) {
        Random step(seed ^ (part * 0xD6E8FEB86659FD93ULL));
        seed = step.next();
    }
    return seed;
}

// Touching intervals such as [0,5) and [5,9) are rejected like overlapping ones, so each return
// and each leave is a real change of range.
PhoneTrack::PhoneTrack(std::vector<Interval> inRange) : inRange_(std::move(inRange)) {
    for (std::size_t i = 0; i < inRange_.size(); ++i) {
        if (inRange_[i].to <= inRange_[i].from) throw std::invalid_argument("empty interval in a phone track");
        if (i > 0 && inRange_[i].from <= inRange_[i - 1].to)
            throw std::invalid_argument("phone track intervals overlap or touch");
    }
}

bool PhoneTrack::inRangeAt(SimDuration t) const {
    // Half-open: at exactly `to` the phone is already out of range.
    return std::any_of(inRange_.begin(), inRange_.end(), [&](const Interval& i) { return i.from <= t && t < i.to; });
}

std::vector<SimDuration> PhoneTrack::returns() const {
    std::vector<SimDuration> out;
    for (const Interval& i : inRange_) {
        // An interval starting at zero is no return, since the phone was there from the start.
        if (i.from > SimDuration::zero()) out.push_back(i.from);
    }
    return out;
}

std::vector<SimDuration> PhoneTrack::leaves(SimDuration end) const {
    std::vector<SimDuration> out;
    for (const Interval& i : inRange_) {
        // An interval ending at or after `end` gives no leave, so always(end) reports none.
        if (i.to < end) out.push_back(i.to);
    }
    return out;
}

PageOutcome pageOutcome(const RadioModel& model, const PhoneTrack& phone, SimDuration start, Random& random) {
    const SimDuration deadline = start + fromSeconds(model.pageTimeoutSeconds);
    // Drawn for every page, whatever becomes of it.
    const bool lost = random.uniform() < model.loss;
    double scan = random.between(model.scanMinSeconds, model.scanMaxSeconds);
    if (lost) return {PageResult::Absent, deadline};
    // Intervals over before the page starts are skipped, and the walk stops at the first one
    // starting at or after the deadline.
    for (const PhoneTrack::Interval& interval : phone.intervals()) {
        if (interval.to <= start) continue;
        if (interval.from >= deadline) break;
        // Example: start 10 s and timeout 5.12 give deadline 15.12; with interval [12, 20) and
        // scan 2.0, heard is 14.0, so Present at 14.0. With [12, 14.5) and scan 2.6, heard 14.6
        // passes `to`, so the next interval is tried with a new scan.
        const SimDuration heard = std::max(interval.from, start) + fromSeconds(scan);
        if (heard < deadline && heard <= interval.to) return {PageResult::Present, heard};
        // Out of range again before it answered: a later stay starts afresh.
        scan = random.between(model.scanMinSeconds, model.scanMaxSeconds);
    }
    // An unanswered page always costs the full timeout.
    return {PageResult::Absent, deadline};
}

}  // namespace fernshade::presence_sim
