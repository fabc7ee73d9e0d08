/*
 * Runs one case of the report and reduces its logs to figures. For the desk run and then the walk
 * run, runCase builds a RunConfig with the case's loss and lock position and with phone tracks
 * from makeTrack, then passes it to runPresence. It reads the cover's show and hide times: the
 * desk run gives false locks and open hours, and the walk run gives leave-to-lock and
 * return-to-unlock samples measured against the carried phone's track. The lookups use
 * upper_bound, so they need the log's time lists sorted, as the loop's ever-rising clock leaves
 * them.
 */
#include "tools/presence_sim/presence_case.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace fernshade::presence_sim {

namespace {

// Needs a non-empty list. rank is ceil(share × n), clamped to 1..n, then turned into an index.
// Example: with n = 10, 0.95 gives ceil(9.5) = 10, so sorted[9]; 0.5 gives 5, so sorted[4].
double nearestRank(const std::vector<double>& sorted, double share) {
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// The cover is up when more shows than hides have happened at or before t. A show exactly at t
// counts, so a leave at the very instant of a lock counts as already locked.
bool coverUpAt(const RunLog& log, SimDuration t) {
    const auto shown = std::upper_bound(log.coverShown.begin(), log.coverShown.end(), t) - log.coverShown.begin();
    const auto hidden = std::upper_bound(log.coverHidden.begin(), log.coverHidden.end(), t) - log.coverHidden.begin();
    return shown > hidden;
}

// The first of `times` after `t`, if it comes before `limit`.
std::optional<SimDuration> firstBetween(const std::vector<SimDuration>& times, SimDuration t, SimDuration limit) {
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    if (it == times.end() || *it >= limit) return std::nullopt;
    return *it;
}

// This throws rather than assuming: option parsing already demands one carried phone, but runCase
// can be given CaseSettings directly, and main's handler reports the exception.
std::size_t carriedIndex(const std::vector<PhoneScript>& phones) {
    const auto count = std::count_if(phones.begin(), phones.end(),
                                     [](const PhoneScript& p) { return p.kind == PhoneScript::Kind::Carried; });
    if (count != 1) throw std::invalid_argument("exactly one phone must be the carried one");
    return static_cast<std::size_t>(std::find_if(phones.begin(), phones.end(), [](const PhoneScript& p) {
                                        return p.kind == PhoneScript::Kind::Carried;
                                    }) - phones.begin());
}

}  // namespace

// Pairs the i-th show with the i-th hide; a last show with no hide runs to end. Example: shows at
// 100 s and 500 s, a hide at 200 s and an end of 1000 s give 100 + 500 = 600 s covered, so 400 s
// open.
SimDuration openTime(const RunLog& log, SimDuration end) {
    SimDuration covered = SimDuration::zero();
    for (std::size_t i = 0; i < log.coverShown.size(); ++i) {
        const SimDuration gone = i < log.coverHidden.size() ? log.coverHidden[i] : end;
        covered += gone - log.coverShown[i];
    }
    return end - covered;
}

// Takes the samples by value so it can sort its own copy. With no samples only count is set, and
// the other fields stay zero.
Summary summarize(std::vector<double> samples) {
    Summary summary;
    summary.count = samples.size();
    if (samples.empty()) return summary;
    std::sort(samples.begin(), samples.end());
    summary.median = nearestRank(samples, 0.5);
    summary.p95 = nearestRank(samples, 0.95);
    summary.max = samples.back();
    return summary;
}

double boundPerDay(double lockDelaySeconds, double loss, double pageTimeoutSeconds) {
    // No loss gives no bound; pow alone would give 1 if the delay were zero.
    if (loss <= 0) return 0;
    // Example: D = 10.24 s, T = 5.12 s and loss 0.1 give 8 × 703.125 × 0.1² = 56.25 a day.
    return 8 * (3600 / pageTimeoutSeconds) * std::pow(loss, lockDelaySeconds / pageTimeoutSeconds);
}

std::vector<double> leaveToLock(const PhoneTrack& carried, const RunLog& log, SimDuration end, std::size_t& missed) {
    std::vector<double> samples;
    const auto returns = carried.returns();
    for (const SimDuration left : carried.leaves(end)) {
        if (coverUpAt(log, left)) continue;  // already locked, falsely: nothing to time
        const auto back = std::upper_bound(returns.begin(), returns.end(), left);
        // The window ends at the next return, or at the run's end if the phone never comes back.
        const SimDuration limit = back == returns.end() ? end : *back;
        if (const auto lock = firstBetween(log.coverShown, left, limit)) {
            samples.push_back(toSeconds(*lock - left));
        } else if (back != returns.end()) {
            // A leave whose window reaches the run's end without a lock is neither a sample nor
            // missed, because the run cut it short.
            ++missed;
        }
    }
    return samples;
}

std::vector<double> returnToUnlock(const PhoneTrack& carried, const RunLog& log, SimDuration end,
                                   std::size_t& missed) {
    std::vector<double> samples;
    const auto leaves = carried.leaves(end);
    for (const SimDuration back : carried.returns()) {
        if (!coverUpAt(log, back)) continue;  // never locked while away: counted at the leave
        const auto next = std::upper_bound(leaves.begin(), leaves.end(), back);
        const SimDuration limit = next == leaves.end() ? end : *next;
        if (const auto unlock = firstBetween(log.coverHidden, back, limit)) {
            samples.push_back(toSeconds(*unlock - back));
        } else if (next != leaves.end()) {
            // As for leaves, a return whose window reaches the run's end without an unlock is not
            // counted as missed.
            ++missed;
        }
    }
    return samples;
}

CaseResult runCase(const CaseSettings& settings, int position, double loss) {
    // Found before any run, so a bad phone list fails before any time is spent simulating.
    const std::size_t carried = carriedIndex(settings.phones);
    CaseResult result;
    result.position = position;
    result.loss = loss;
    result.lockDelaySeconds = lockDelaySeconds(position);
    result.hours = settings.hours;
    result.boundPerDay = boundPerDay(result.lockDelaySeconds, loss, settings.radio.pageTimeoutSeconds);

    const SimDuration length = fromSeconds(settings.hours * 3600);
    // Every stream depends on the seed and the case only, so that a case gives
    // the same figures whatever other cases run with it.
    const auto lossKey = static_cast<std::uint64_t>(std::llround(loss * 1e9));
    for (const RunKind kind : {RunKind::Desk, RunKind::Walk}) {
        const auto kindKey = static_cast<std::uint64_t>(kind);
        RunConfig config;
        config.radio = settings.radio;
        config.radio.loss = loss;
        config.lockPosition = position;
        config.unlockPosition = settings.unlockPosition;
        config.passLateSeconds = settings.passLateSeconds;
        config.length = length;
        // The run's own draws use an odd last key and the scripts below an even one, so the two
        // never share a stream; only the run's stream depends on the loss.
        config.seed = streamSeed(settings.seed, static_cast<std::uint64_t>(position), lossKey, kindKey * 2 + 1);
        for (std::size_t i = 0; i < settings.phones.size(); ++i) {
            // The scripts do not depend on the loss: each loss rate sees the same walks.
            Random scriptRandom(streamSeed(settings.seed, static_cast<std::uint64_t>(position), i + 1, kindKey * 2));
            // Each phone draws from its own stream, keyed by its index plus one and rebuilt for
            // each phone, so adding a phone later in the list leaves the earlier phones' tracks
            // unchanged.
            config.phones.push_back(makeTrack(settings.phones[i], kind, length, settings.walk,
                                              result.lockDelaySeconds, settings.radio.pageTimeoutSeconds,
                                              scriptRandom));
        }
        const RunLog log = runPresence(config);
        if (kind == RunKind::Desk) {
            // In the desk run the carried phone never leaves, so every cover shown is counted as a
            // false lock.
            result.falseLocks = log.coverShown.size();
            result.openHours = toSeconds(openTime(log, length)) / 3600;
            // Example: 3 locks over 23.5 open hours give 3 × 8 / 23.5 ≈ 1.02 a day. A run with no
            // open time reports 0.
            result.falseLocksPerDay =
                result.openHours > 0 ? static_cast<double>(result.falseLocks) * 8 / result.openHours : 0;
        } else {
            // config.phones holds the tracks in the order of settings.phones, so the carried index
            // finds the carried phone's track.
            result.leaveLock = summarize(leaveToLock(config.phones[carried], log, length, result.leavesWithoutLock));
            result.returnUnlock =
                summarize(returnToUnlock(config.phones[carried], log, length, result.returnsWithoutUnlock));
        }
    }
    return result;
}

}  // namespace fernshade::presence_sim
