// The simulator's command line.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "tools/presence_sim/presence_case.h"

namespace fernshade::presence_sim {

struct Options {
    CaseSettings settings;
    std::vector<int> positions{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<double> losses{0, 0.05, 0.2};
    bool csv = false;
    bool help = false;
};

// The arguments after the program's name; an error text when they are wrong.
std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args);
std::string usage();

}  // namespace fernshade::presence_sim
