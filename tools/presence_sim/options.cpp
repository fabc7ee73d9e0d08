/*
 * Parses the simulator's command line into Options. parseOptions walks the arguments once: it
 * handles --csv and --help itself and sends every other flag to a setter looked up by exact name
 * in a static table, with the value taken from "--flag=value" or from the next argument. Each
 * setter checks its text and writes one field or list, returning an error text on failure.
 * splitList, number and whole are the strict text checks the setters share. Checks between pairs
 * of flags run only after the loop, so flags may come in any order.
 */
#include "tools/presence_sim/options.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

namespace fernshade::presence_sim {

namespace {

// Splits on commas and keeps empty items so that they fail the setters' checks: "1,,2" gives "1",
// "", "2". getline yields nothing for the part after a final comma, so the next line adds it. ""
// gives no items at all, which the list setters report as needing at least one.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ',')) items.push_back(item);
    if (!text.empty() && text.back() == ',') items.emplace_back();
    return items;
}

// Accepts only text that is wholly one finite number. stod skips leading white space, so such text
// is refused first. A parse that stops short of the end, as in "0.5x", fails the used check, and
// "inf" or "nan" fail isfinite. stod's exceptions for no digits or out of range become an empty
// result.
std::optional<double> number(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (...) {
        return std::nullopt;
    }
    if (used != text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Only plain decimal digits, at most 19 of them: there is no sign, so negative seeds and positions
// are refused here rather than by a range check.
std::optional<long long> whole(const std::string& text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return std::stoll(text);
}

using Setter = std::function<std::optional<std::string>(Options&, const std::string&)>;


// Shared by the single-number flags. The bounds are inclusive, and the error text quotes the flag,
// the bounds and the given text. target is written only when the value passes.
std::optional<std::string> inRange(const std::string& flag, const std::string& text, double low, double high,
                                   double& target) {
    const auto value = number(text);
    if (!value || *value < low || *value > high) {
        std::ostringstream out;
        out << flag << " wants a number from " << low << " to " << high << ", not '" << text << "'";
        return out.str();
    }
    target = *value;
    return std::nullopt;
}

// Built once, on the first call, as a function-local static. parseOptions looks flags up by their
// exact text, so an abbreviated flag is an unknown argument.
const std::map<std::string, Setter>& setters() {
    static const std::map<std::string, Setter> table = {
        {"--positions",
         [](Options& o, const std::string& text) -> std::optional<std::string> {
             // Cleared first, so a repeated --positions replaces the list rather than adding to
             // it. A failure part way leaves the list partly filled, but parseOptions then returns
             // only the error.
             o.positions.clear();
             for (const std::string& item : splitList(text)) {
                 const auto value = whole(item);
                 // whole has already refused signs, so the upper bound of 10 is the only range
                 // check needed.
                 if (!value || *value > 10) return "--positions wants slider positions 0 to 10, not '" + item + "'";
                 o.positions.push_back(static_cast<int>(*value));
             }
             if (o.positions.empty()) return std::string("--positions wants at least one position");
             return std::nullopt;
         }},
        {"--loss",
         [](Options& o, const std::string& text) -> std::optional<std::string> {
             o.losses.clear();
             for (const std::string& item : splitList(text)) {
                 const auto value = number(item);
                 if (!value || *value < 0 || *value >= 1)
                     return "--loss wants loss rates from 0 up to (not including) 1, not '" + item + "'";
                 o.losses.push_back(*value);
             }
             if (o.losses.empty()) return std::string("--loss wants at least one rate");
             return std::nullopt;
         }},
        {"--phones",
         [](Options& o, const std::string& text) -> std::optional<std::string> {
             o.settings.phones.clear();
             int carried = 0;
             for (const std::string& item : splitList(text)) {
                 const auto script = parsePhoneScript(item);
                 if (!script)
                     return "--phones wants carried, desk, away or cycle:IN/OUT for each phone, not '" + item + "'";
                 // A bool adds as 0 or 1, so this counts the carried phones. The count is checked
                 // after the whole list, so the error states the rule rather than naming one item.
                 carried += script->kind == PhoneScript::Kind::Carried;
                 o.settings.phones.push_back(*script);
             }
             if (carried != 1) return std::string("--phones wants exactly one carried phone");
             // This runs after the loop, so an over-long list is refused only once all its items
             // have parsed.
             if (o.settings.phones.size() > 20) return std::string("--phones takes at most 20 phones");
             return std::nullopt;
         }},
        {"--hours",
         [](Options& o, const std::string& text) { return inRange("--hours", text, 0.01, 100000, o.settings.hours); }},
        {"--seed",
         [](Options& o, const std::string& text) -> std::optional<std::string> {
             const auto value = whole(text);
             if (!value) return "--seed wants a whole number, not '" + text + "'";
             // whole refuses signs, so the value is never negative when cast to uint64_t.
             o.settings.seed = static_cast<std::uint64_t>(*value);
             return std::nullopt;
         }},
        {"--unlock-position",
         [](Options& o, const std::string& text) -> std::optional<std::string> {
             const auto value = whole(text);
             if (!value || *value > 10) return "--unlock-position wants a slider position 0 to 10, not '" + text + "'";
             o.settings.unlockPosition = static_cast<int>(*value);
             return std::nullopt;
         }},
        {"--scan-min",
         [](Options& o, const std::string& text) {
             // The order of each min and max pair is checked in parseOptions after every flag is
             // read, since either flag may come first.
             return inRange("--scan-min", text, 0, 60, o.settings.radio.scanMinSeconds);
         }},
        {"--scan-max",
         [](Options& o, const std::string& text) {
             return inRange("--scan-max", text, 0, 60, o.settings.radio.scanMaxSeconds);
         }},
        {"--page-timeout",
         [](Options& o, const std::string& text) {
             return inRange("--page-timeout", text, 0.1, 60, o.settings.radio.pageTimeoutSeconds);
         }},
        {"--pass-late",
         [](Options& o, const std::string& text) {
             return inRange("--pass-late", text, 0, 0.5, o.settings.passLateSeconds);
         }},
        {"--stay-min",
         [](Options& o, const std::string& text) {
             return inRange("--stay-min", text, 1, 86400, o.settings.walk.stayMinSeconds);
         }},
        {"--stay-max",
         [](Options& o, const std::string& text) {
             return inRange("--stay-max", text, 1, 86400, o.settings.walk.stayMaxSeconds);
         }},
        {"--away-min",
         [](Options& o, const std::string& text) {
             return inRange("--away-min", text, 0, 86400, o.settings.walk.awayMinSeconds);
         }},
        {"--away-max",
         [](Options& o, const std::string& text) {
             return inRange("--away-max", text, 0, 86400, o.settings.walk.awayMaxSeconds);
         }},
    };
    return table;
}

}  // namespace

// --csv and --help take no value and must match the whole argument. After --help, later arguments
// are still checked, so an error among them wins over the help text in main.
std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--csv") {
            options.csv = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        std::string flag = arg;
        std::optional<std::string> value;
        // Only an argument starting with "--" is split, at its first '='. The value may hold
        // further '=' signs or be empty; each setter refuses an empty value.
        if (const auto equals = arg.find('='); equals != std::string::npos && arg.rfind("--", 0) == 0) {
            flag = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        const auto setter = setters().find(flag);
        // The flag is looked up before any value is taken, so an unknown flag never consumes the
        // argument after it.
        if (setter == setters().end()) return "unknown argument '" + arg + "'";
        if (!value) {
            if (i + 1 >= args.size()) return flag + " wants a value";
            // The next argument becomes the value whatever it looks like, even if it starts with
            // "--".
            value = args[++i];
        }
        if (auto error = setter->second(options, *value)) return *error;
    }
    const RadioModel& radio = options.settings.radio;
    // Equal minimum and maximum values pass these checks.
    if (radio.scanMinSeconds > radio.scanMaxSeconds) return std::string("--scan-min is above --scan-max");
    if (options.settings.walk.stayMinSeconds > options.settings.walk.stayMaxSeconds)
        return std::string("--stay-min is above --stay-max");
    if (options.settings.walk.awayMinSeconds > options.settings.walk.awayMaxSeconds)
        return std::string("--away-min is above --away-max");
    return options;
}

std::string usage() {
    return "usage: presence-sim [options]\n"
           "Runs the shipped paging schedule, presence test and protection engine in simulated\n"
           "time against a model of the radio, and reports, for each lock slider position and\n"
           "page loss rate: false locks per 8-hour day with the phone on the desk, the bound\n"
           "that lost pages alone set, and the time from the phone leaving to the cover and\n"
           "from its return to the cover going.\n"
           "\n"
           "  --positions LIST     lock slider positions, e.g. 0,2,5 (default 0-10)\n"
           "  --loss LIST          page loss rates, e.g. 0,0.05,0.2 (default 0,0.05,0.2)\n"
           "  --hours H            simulated hours per run; each case has a desk run and a walk run (default 24)\n"
           "  --seed N             the random seed (default 1)\n"
           "  --phones LIST        the chosen phones in list order, each carried, desk, away or\n"
           "                       cycle:IN/OUT (seconds in range, then away); exactly one carried (default carried)\n"
           "  --unlock-position N  the unlock slider position (default 0)\n"
           "  --scan-min S         shortest answer of a phone in range, seconds (default 0.1)\n"
           "  --scan-max S         longest answer of a phone in range, seconds (default 2.6)\n"
           "  --page-timeout S     a page of a phone out of range or lost fails after this (default 5.12)\n"
           "  --pass-late S        each regular pass comes up to S late, as the sender's wait ends on the\n"
           "                       system timer's tick (default 0.0156)\n"
           "  --stay-min S, --stay-max S   the walk run: time at the desk (default 60, 180)\n"
           "  --away-min S, --away-max S   the walk run: time away beyond the lock delay and one page\n"
           "                       timeout (default 20, 80)\n"
           "  --csv                one line per case: position,loss,false_locks_per_day,bound_per_day,\n"
           "                       leave_lock_median_s,leave_lock_p95_s,return_unlock_median_s,return_unlock_p95_s\n"
           "  --help               this text\n";
}

}  // namespace fernshade::presence_sim
