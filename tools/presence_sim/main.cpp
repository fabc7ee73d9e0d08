// presence-sim: see README.md beside this file.
#include <exception>
#include <iostream>

#include "tools/presence_sim/options.h"
#include "tools/presence_sim/report.h"

int main(int argc, char** argv) {
    using namespace fernshade::presence_sim;
    try {
        // argv[0] is the program's name and is left out; parseOptions hands back either Options or
        // an error text.
        auto parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (const auto* error = std::get_if<std::string>(&parsed)) {
            std::cerr << "presence-sim: " << *error << "\n" << usage();
            // Exit status 2 means bad arguments, 1 an exception during the runs, 0 otherwise.
            return 2;
        }
        const Options& options = std::get<Options>(parsed);
        if (options.help) {
            std::cout << usage();
            return 0;
        }
        std::vector<CaseResult> results;
        // Cases go position by position, each with every loss rate in list order; each case seeds
        // its own random streams, so its figures do not depend on which other cases run.
        for (const int position : options.positions) {
            for (const double loss : options.losses) results.push_back(runCase(options.settings, position, loss));
        }
        std::cout << (options.csv ? csvReport(results) : tableReport(options.settings, results));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "presence-sim: " << e.what() << "\n";
        return 1;
    }
}
