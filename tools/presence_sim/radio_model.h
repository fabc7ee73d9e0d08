// The radio as the presence simulator sees it: where each phone is over time,
// and what a page of it gives. A page runs for the page timeout at most; a
// phone in range answers it after a page-scan time drawn uniformly from
// [scanMin, scanMax], counted from the moment the phone is in range during the
// page (a phone that comes into range while a page runs hears the rest of it);
// a phone out of range, or one whose page is lost (probability `loss`), costs
// the whole timeout.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "bluetooth/paging_schedule.h"

namespace fernshade::presence_sim {

using SimDuration = std::chrono::nanoseconds;

SimDuration fromSeconds(double seconds);
double toSeconds(SimDuration duration);

// A small, portable generator: the same seed gives the same run on every
// platform and standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // Uniform in [0, 1).
    double uniform();
    // Uniform in [low, high].
    double between(double low, double high) { return low + (high - low) * uniform(); }

private:
    std::uint64_t state_;
};

// One well-mixed seed from a base seed and a few numbers naming a stream.
std::uint64_t streamSeed(std::uint64_t base, std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0);

struct RadioModel {
    double scanMinSeconds = 0.1;
    double scanMaxSeconds = 2.6;
    double pageTimeoutSeconds = 5.12;
    double loss = 0.0;  // a page of a phone in range fails all the same
};

// When a phone is in range: disjoint intervals [from, to), in order.
class PhoneTrack {
public:
    struct Interval {
        SimDuration from;
        SimDuration to;
    };

    PhoneTrack() = default;
    explicit PhoneTrack(std::vector<Interval> inRange);

    static PhoneTrack always(SimDuration end) { return PhoneTrack({{SimDuration::zero(), end}}); }
    static PhoneTrack never() { return PhoneTrack(); }

    bool inRangeAt(SimDuration t) const;
    const std::vector<Interval>& intervals() const { return inRange_; }
    // The moments the phone comes into range after the start, and leaves before `end`.
    std::vector<SimDuration> returns() const;
    std::vector<SimDuration> leaves(SimDuration end) const;

private:
    std::vector<Interval> inRange_;
};

struct PageOutcome {
    PageResult result;
    SimDuration end;
};

// The page of `phone` that begins at `start`.
PageOutcome pageOutcome(const RadioModel& model, const PhoneTrack& phone, SimDuration start, Random& random);

}  // namespace fernshade::presence_sim
