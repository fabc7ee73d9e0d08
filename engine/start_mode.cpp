/*
 * Turns the command-line arguments into a start mode, recognising only the lone restore switch.
 */
#include "engine/start_mode.h"

namespace fernshade {

StartMode startModeFor(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) return StartMode::Program;
    std::string word = arguments[0];
    // The eight-character check rules out longer words such as "/restores" before the case
    // folding.
    if (word.size() != 8 || (word[0] != '/' && word[0] != '-')) return StartMode::Program;
    for (char& c : word) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return word.substr(1) == "restore" ? StartMode::RestoreAndExit : StartMode::Program;
}

}  // namespace fernshade
