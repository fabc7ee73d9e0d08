// The scripts that say where each chosen phone is, and the tracks made from
// them. One phone is the one the user carries: in the desk run it lies beside
// the keyboard the whole time; in the walk run the user stays a while, leaves,
// stays away long enough for the lock, and comes back, again and again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/presence_sim/radio_model.h"

namespace fernshade::presence_sim {

struct PhoneScript {
    enum class Kind {
        Carried,  // the user's phone: measured
        Desk,     // always in range
        Away,     // never in range
        Cycle,    // in range for inSeconds, then away for outSeconds, over and over
    };
    Kind kind = Kind::Carried;
    double inSeconds = 0;
    double outSeconds = 0;
};

// "carried", "desk", "away" or "cycle:IN/OUT" (seconds); empty when the text is none of them.
std::optional<PhoneScript> parsePhoneScript(const std::string& text);
std::string describe(const PhoneScript& script);

// How the user comes and goes in the walk run.
struct WalkTimes {
    double stayMinSeconds = 60;   // at the desk, from the return on
    double stayMaxSeconds = 180;
    double awayMinSeconds = 20;   // away, beyond the lock delay and one page timeout
    double awayMaxSeconds = 80;
};

enum class RunKind { Desk, Walk };

// The track of one phone over [0, end). `lockDelaySeconds` and
// `pageTimeoutSeconds` size the walks so that the lock has time to come.
PhoneTrack makeTrack(const PhoneScript& script, RunKind run, SimDuration end, const WalkTimes& walk,
                     double lockDelaySeconds, double pageTimeoutSeconds, Random& random);

}  // namespace fernshade::presence_sim
