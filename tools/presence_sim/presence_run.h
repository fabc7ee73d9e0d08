// One simulated run of the shipped presence path: the paging schedule with the
// timing of PagingService (a pass at the start of the sender's run, every pass
// interval, and at once when a phone starts to answer; one page at a time, the
// next as soon as the schedule has one due), the presence test of PresencePolling,
// and the protection engine with its lock and unlock sequences, whose timer
// ticks once a second and ten times a second while the cover is up. Only the
// radio is a model (radio_model.h); time is simulated, so hours take seconds.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/presence_sim/radio_model.h"

namespace fernshade::presence_sim {

struct RunConfig {
    RadioModel radio;
    std::vector<PhoneTrack> phones;  // the chosen phones, in list order
    int lockPosition = 5;            // the lock response slider
    int unlockPosition = 0;          // the unlock response slider
    SimDuration length = std::chrono::hours(1);
    std::uint64_t seed = 1;          // the pages' draws and the timer's phase
    // Each regular pass comes up to this much after its interval (uniformly):
    // the sender's wait ends on a tick of the system timer, 15.6 ms on
    // Windows. It lets passes and Timer1 drift apart as they do in the
    // program, instead of keeping one phase for hours.
    double passLateSeconds = 0.0156;
};

struct RunLog {
    std::vector<SimDuration> coverShown;   // each lock
    std::vector<SimDuration> coverHidden;  // each unlock
    std::uint64_t pages = 0;
    std::uint64_t passes = 0;
    bool coverUpAtEnd = false;
};

RunLog runPresence(const RunConfig& config);

// The lock delay of a slider position, in seconds, as the engine has it.
double lockDelaySeconds(int lockPosition);

}  // namespace fernshade::presence_sim
