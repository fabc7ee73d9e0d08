// The simulator's output: a table for people, or CSV for tools.
#pragma once

#include <string>
#include <vector>

#include "tools/presence_sim/presence_case.h"

namespace fernshade::presence_sim {

inline constexpr const char* kCsvHeader =
    "position,loss,false_locks_per_day,bound_per_day,leave_lock_median_s,leave_lock_p95_s,"
    "return_unlock_median_s,return_unlock_p95_s";

// The header line, then one line per case; a time column is empty when the
// case gave no sample of it (no lock or no unlock happened).
std::string csvReport(const std::vector<CaseResult>& results);
std::string tableReport(const CaseSettings& settings, const std::vector<CaseResult>& results);

}  // namespace fernshade::presence_sim
