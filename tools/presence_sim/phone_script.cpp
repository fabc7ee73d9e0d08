/*
 * Turns the --phones words into PhoneScripts and back, and expands a script into the intervals a
 * phone spends in range during one run. makeTrack collects half-open intervals in time order, each
 * clipped to the run's end, and hands them to PhoneTrack. The carried phone's walk and a cycle's
 * phase are drawn from the Random passed in, so the same stream gives the same track.
 */
#include "tools/presence_sim/phone_script.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace fernshade::presence_sim {

namespace {

// Unlike the option parser's number check, this refuses zero and negatives, so a cycle always has
// a positive period and makeTrack's loop moves forward.
std::optional<double> positiveSeconds(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (...) {
        return std::nullopt;
    }
    if (used != text.size() || !std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<PhoneScript> parsePhoneScript(const std::string& text) {
    if (text == "carried") return PhoneScript{PhoneScript::Kind::Carried};
    if (text == "desk") return PhoneScript{PhoneScript::Kind::Desk};
    if (text == "away") return PhoneScript{PhoneScript::Kind::Away};
    const std::string prefix = "cycle:";
    // Anything else must start with "cycle:" and hold a '/'. Text after a second '/' makes the OUT
    // part fail its whole-text check, e.g. "2/3" parses only the 2.
    if (text.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string rest = text.substr(prefix.size());
    const auto slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const auto in = positiveSeconds(rest.substr(0, slash));
    const auto out = positiveSeconds(rest.substr(slash + 1));
    if (!in || !out) return std::nullopt;
    return PhoneScript{PhoneScript::Kind::Cycle, *in, *out};
}

std::string describe(const PhoneScript& script) {
    switch (script.kind) {
    case PhoneScript::Kind::Carried: return "carried";
    case PhoneScript::Kind::Desk: return "desk";
    case PhoneScript::Kind::Away: return "away";
    case PhoneScript::Kind::Cycle: {
        std::ostringstream out;
        out << "cycle:" << script.inSeconds << '/' << script.outSeconds;
        return out.str();
    }
    }
    // Reached only for a Kind value outside the four named ones.
    return "?";
}

PhoneTrack makeTrack(const PhoneScript& script, RunKind run, SimDuration end, const WalkTimes& walk,
                     double lockDelaySeconds, double pageTimeoutSeconds, Random& random) {
    std::vector<PhoneTrack::Interval> inRange;
    // Clips each interval to end and drops empty ones, so an interval that starts at or after end
    // adds nothing.
    auto add = [&](SimDuration from, SimDuration to) {
        to = std::min(to, end);
        if (from < to) inRange.push_back({from, to});
    };
    switch (script.kind) {
    case PhoneScript::Kind::Desk: add(SimDuration::zero(), end); break;
    case PhoneScript::Kind::Away: break;
    case PhoneScript::Kind::Carried:
        if (run == RunKind::Desk) {
            add(SimDuration::zero(), end);
            break;
        }
        for (SimDuration t = SimDuration::zero(); t < end;) {
            const SimDuration leave = t + fromSeconds(random.between(walk.stayMinSeconds, walk.stayMaxSeconds));
            add(t, leave);
            // The next return comes after the lock delay, one page timeout and a drawn extra.
            // Example: a stay drawn as 100 s, a lock delay of 10 s, a timeout of 5.12 s and an
            // extra of 30 s put the phone in range over [0, 100) and back at 145.12 s.
            t = leave + fromSeconds(lockDelaySeconds + pageTimeoutSeconds +
                                    random.between(walk.awayMinSeconds, walk.awayMaxSeconds));
        }
        break;
    case PhoneScript::Kind::Cycle: {
        const SimDuration in = fromSeconds(script.inSeconds);
        const SimDuration period = in + fromSeconds(script.outSeconds);
        // A random phase, so that the cycle does not line up with anything.
        SimDuration t = -fromSeconds(random.uniform() * toSeconds(period));
        // Example: in 10 s and out 20 s give a period of 30 s. With a phase of 15 s, t starts at
        // -15, so the first interval (0 to -5) is dropped and the next ones are [15, 25), [45, 55)
        // and so on.
        for (; t < end; t += period) add(std::max(t, SimDuration::zero()), t + in);
        break;
    }
    }
    return PhoneTrack(std::move(inRange));
}

}  // namespace fernshade::presence_sim
