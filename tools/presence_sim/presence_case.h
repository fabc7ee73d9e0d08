// One case of the report (a lock slider position and a loss rate): a desk run
// that counts the locks while the carried phone lies beside the keyboard, and
// a walk run that times the cover after the user leaves and after they return.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/presence_sim/phone_script.h"
#include "tools/presence_sim/presence_run.h"

namespace fernshade::presence_sim {

struct CaseSettings {
    RadioModel radio;                   // its loss is replaced by each case's
    std::vector<PhoneScript> phones{PhoneScript{}};  // exactly one is Carried
    WalkTimes walk;
    int unlockPosition = 0;
    double passLateSeconds = 0.0156;    // see RunConfig
    double hours = 24;                  // of simulated time, for each of the two runs
    std::uint64_t seed = 1;
};

// Median, 95th percentile and maximum of a set of times, in seconds. The
// percentiles are nearest-rank: the smallest sample that at least that share
// of the samples does not exceed.
struct Summary {
    std::size_t count = 0;
    double median = 0;
    double p95 = 0;
    double max = 0;
};
Summary summarize(std::vector<double> samples);

struct CaseResult {
    int position = 0;
    double loss = 0;
    double lockDelaySeconds = 0;
    double hours = 0;
    std::size_t falseLocks = 0;
    double openHours = 0;          // of the desk run, with the cover down
    // Per 8-hour working day: per 8 hours of open desktop, so that a lock
    // that ends sooner does not count as more exposure.
    double falseLocksPerDay = 0;
    double boundPerDay = 0;
    Summary leaveLock;             // from the phone leaving to the cover
    Summary returnUnlock;          // from the phone returning to the cover going
    std::size_t leavesWithoutLock = 0;    // the user came back before the cover came
    std::size_t returnsWithoutUnlock = 0; // the user left again before the cover went
};

// What lost pages alone cost: a false lock needs the phone unanswered for the
// whole lock delay D, that is about D / T pages in a row lost, and a run of
// lost pages can begin about every page timeout T: (3600 / T) × P^(D / T) an
// hour, here per 8-hour day.
double boundPerDay(double lockDelaySeconds, double loss, double pageTimeoutSeconds);

// The samples of a walk: for each time the carried phone left while the
// desktop was open, the time to the next lock if it came before the phone
// returned (else counted in `missed`); for each return to a covered desktop,
// the time to the next unlock if it came before the phone left again.
std::vector<double> leaveToLock(const PhoneTrack& carried, const RunLog& log, SimDuration end, std::size_t& missed);
std::vector<double> returnToUnlock(const PhoneTrack& carried, const RunLog& log, SimDuration end,
                                   std::size_t& missed);

// The time of a run with the cover down.
SimDuration openTime(const RunLog& log, SimDuration end);

CaseResult runCase(const CaseSettings& settings, int position, double loss);

}  // namespace fernshade::presence_sim
