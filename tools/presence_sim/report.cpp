/*
 * Turns case results into text in two forms. csvReport writes kCsvHeader and one comma-separated
 * line per CaseResult. tableReport writes lines describing the run's settings, then fixed-width
 * columns per case, with notes for leaves and returns that saw no cover change. Numbers pass
 * through format, which prints one double with a printf pattern. A Summary with no samples prints
 * empty CSV fields, or dashes with a count of 0 in the table.
 */
#include "tools/presence_sim/report.h"

#include <cstdio>
#include <sstream>

namespace fernshade::presence_sim {

namespace {

// snprintf cuts the text at 63 characters and always ends it with a terminator, so the buffer
// cannot overrun.
std::string format(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// The member pointer lets one helper print the median or p95 of either summary; with no samples
// the field's value is not printed at all.
std::string seconds(const Summary& summary, double Summary::*field) {
    return summary.count == 0 ? std::string() : format("%.2f", summary.*field);
}

// Never cuts: a text wider than `width` is returned whole and pushes the later columns right
// instead of losing digits.
std::string padLeft(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Widths 7, 7, 7 and 6 for median, p95, max and count, one group for leave times and one for
// return times.
std::string timesColumns(const Summary& s) {
    if (s.count == 0) return padLeft("-", 7) + padLeft("-", 7) + padLeft("-", 7) + padLeft("0", 6);
    return padLeft(format("%.2f", s.median), 7) + padLeft(format("%.2f", s.p95), 7) +
           padLeft(format("%.2f", s.max), 7) + padLeft(std::to_string(s.count), 6);
}

}  // namespace

std::string csvReport(const std::vector<CaseResult>& results) {
    std::ostringstream out;
    out << kCsvHeader << '\n';
    for (const CaseResult& r : results) {
        // Per-day figures keep four significant digits (0.123456 prints as 0.1235); the time
        // columns keep two decimals.
        out << r.position << ',' << format("%g", r.loss) << ',' << format("%.4g", r.falseLocksPerDay) << ','
            << format("%.4g", r.boundPerDay) << ',' << seconds(r.leaveLock, &Summary::median) << ','
            << seconds(r.leaveLock, &Summary::p95) << ',' << seconds(r.returnUnlock, &Summary::median) << ','
            << seconds(r.returnUnlock, &Summary::p95) << '\n';
    }
    return out.str();
}

std::string tableReport(const CaseSettings& settings, const std::vector<CaseResult>& results) {
    std::ostringstream out;
    // The seed, length, phones and models come first, so each table carries the settings that
    // produced it.
    out << "presence-sim: seed " << settings.seed << ", " << format("%g", settings.hours)
        << " simulated hours per run (a desk run and a walk run per case)\n";
    out << "phones:";
    for (const PhoneScript& phone : settings.phones) out << ' ' << describe(phone);
    out << "; unlock slider position " << settings.unlockPosition << '\n';
    out << "radio: a phone in range answers in " << format("%g", settings.radio.scanMinSeconds) << "-"
        << format("%g", settings.radio.scanMaxSeconds) << " s, a page fails after "
        << format("%g", settings.radio.pageTimeoutSeconds) << " s; passes up to "
        << format("%g", settings.passLateSeconds * 1000) << " ms late\n";
    out << "walks: at the desk " << format("%g", settings.walk.stayMinSeconds) << "-"
        << format("%g", settings.walk.stayMaxSeconds) << " s, away the lock delay + page timeout + "
        << format("%g", settings.walk.awayMinSeconds) << "-" << format("%g", settings.walk.awayMaxSeconds)
        << " s\n\n";
    out << "                  false locks per day  leave -> cover (s)           return -> cover gone (s)\n";
    out << "pos delay  loss    measured     bound  median    p95    max     n  median    p95    max     n\n";
    for (const CaseResult& r : results) {
        // The lock delay is rounded to whole seconds with an "s" appended (30 prints as "30s"),
        // and the bound keeps three significant digits.
        out << padLeft(std::to_string(r.position), 3) << padLeft(format("%.0fs", r.lockDelaySeconds), 6)
            << padLeft(format("%.2f", r.loss), 6) << padLeft(format("%.4g", r.falseLocksPerDay), 12)
            << padLeft(format("%.3g", r.boundPerDay), 10) << timesColumns(r.leaveLock)
            << timesColumns(r.returnUnlock);
        // Notes follow the columns only when their count is above zero.
        if (r.leavesWithoutLock > 0) out << "  (" << r.leavesWithoutLock << " leaves without a lock)";
        if (r.returnsWithoutUnlock > 0) out << "  (" << r.returnsWithoutUnlock << " returns without an unlock)";
        out << '\n';
    }
    return out.str();
}

}  // namespace fernshade::presence_sim
