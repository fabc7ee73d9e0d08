/*
 * Parses the control file line by line into a SimWorld, collecting a warning for each line that is
 * ignored or only half read. SimWorldReader caches the result, keyed by the file's stamp. read()
 * takes the stamp and reuses the last world when the file cannot have changed; otherwise it reads
 * and parses afresh and hands any new set of warnings to the sink. Paths come from environment
 * variables and become Z: paths under Windows.
 */
#include "bluetooth/simworld.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <limits>

#include "platform/file_system.h"

namespace fernshade {

namespace {

constexpr std::int64_t kLongestMs = 86'400'000;  // one day: anything longer is a typo
constexpr std::size_t kQuoteLimit = 60;          // keeps a junk line from flooding stderr

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// '\r' is stripped too, so lines ending in CR LF read the same as lines ending in LF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (isBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits off the first word; `rest` keeps what follows, leading blanks removed.
std::string_view nextWord(std::string_view& rest) {
    std::size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end])) ++end;
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    return word;
}

// Control characters, DEL included, become '?'. Only the first 60 characters are kept, followed by
// "..." when more were cut.
std::string quote(std::string_view s) {
    std::string out = "'";
    for (char c : s.substr(0, kQuoteLimit)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    if (s.size() > kQuoteLimit) out += "...";
    return out + "'";
}

std::optional<std::int64_t> parseDecimal(std::string_view word) {
    std::int64_t value = 0;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (word.empty()) return std::nullopt;
    // from_chars takes an optional '-' but no '+' or blanks. A trailing word or a value beyond
    // int64 makes it fail, so "radio 1 2" is refused.
    const auto [ptr, ec] = std::from_chars(first, last, value, 10);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

std::optional<std::int32_t> parseCod(std::string_view word) {
    // The prefix is dropped only when digits follow it. "0x" alone stays, parses as 0 up to the
    // 'x' and is refused. Allowing at most 8 digits keeps the value within uint32 before the
    // 0xFFFFFF check.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) word.remove_prefix(2);
    if (word.empty() || word.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    if (ec != std::errc() || ptr != word.data() + word.size() || value > 0xFFFFFF) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool isAddress(std::string_view word) {
    // Separators must sit at positions 2, 5, 8, 11 and 14, and every other character must be a hex
    // digit of either case.
    if (word.size() != 17) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const bool separator = i % 3 == 2;
        if (separator ? word[i] != ':' : !std::isxdigit(static_cast<unsigned char>(word[i]))) return false;
    }
    return true;
}

class Parser {
public:
    SimWorld run(std::string_view text) {
        std::size_t lineNumber = 0;
        while (!text.empty()) {
            // The last line may lack its newline: find gives npos, substr keeps the whole rest and
            // remove_prefix empties the text. Line numbers start at 1 and count blank and comment
            // lines too.
            const std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            ++lineNumber;
            statement(lineNumber, trim(line));
        }
        return std::move(world_);
    }

private:
    void warn(std::size_t lineNumber, const std::string& what) {
        world_.warnings.push_back("line " + std::to_string(lineNumber) + ": " + what);
    }

    void statement(std::size_t n, std::string_view line) {
        if (line.empty() || line.front() == '#') return;
        std::string_view rest = line;
        const std::string_view keyword = nextWord(rest);
        if (keyword == "radio") return radio(n, rest);
        if (keyword == "fail") return fail(n, rest);
        if (keyword == "pass") return milliseconds(n, rest, 1, world_.passInterval, "pass");
        if (keyword == "discover") return milliseconds(n, rest, 0, world_.discoverTime, "discover");
        if (keyword == "desktop") {
            // The rest must be exactly "locked". A line such as "desktop locked now" only warns
            // and sets nothing.
            if (rest == "locked") {
                world_.desktopLocked = true;
                return;
            }
            return warn(n, "expected 'desktop locked', got " + quote(line));
        }
        if (keyword == "shell") {
            if (nextWord(rest) == "wait") return milliseconds(n, rest, 0, world_.shellWait, "shell wait");
            return warn(n, "expected 'shell wait MS', got " + quote(line));
        }
        if (keyword == "device") return device(n, rest);
        warn(n, "unknown statement " + quote(line));
    }

    void radio(std::size_t n, std::string_view rest) {
        const auto code = parseDecimal(rest);
        // Values outside int32 pass parseDecimal as int64, so they are refused here rather than
        // cut down by the cast.
        if (!code || *code < std::numeric_limits<std::int32_t>::min() ||
            *code > std::numeric_limits<std::int32_t>::max()) {
            return warn(n, "radio needs a whole number, got " + quote(rest));
        }
        world_.radios.push_back(static_cast<std::int32_t>(*code));
    }

    void fail(std::size_t n, std::string_view what) {
        if (what == "enumerate") world_.failEnumerate = true;
        else if (what == "start") world_.failStart = true;
        else if (what == "discover") world_.failDiscover = true;
        else if (what == "logoff") world_.failLogoff = true;
        else warn(n, "unknown failure " + quote(what));
    }

    void milliseconds(std::size_t n, std::string_view rest, std::int64_t least,
                      std::chrono::milliseconds& target, const char* keyword) {
        const auto ms = parseDecimal(rest);
        // pass must be at least 1 ms, while discover and shell wait may be 0. A later line with
        // the same keyword overrides an earlier one.
        if (!ms || *ms < least || *ms > kLongestMs) {
            return warn(n, std::string(keyword) + " needs milliseconds from " + std::to_string(least) +
                               " to " + std::to_string(kLongestMs) + ", got " + quote(rest));
        }
        target = std::chrono::milliseconds(*ms);
    }

    void device(std::size_t n, std::string_view rest) {
        const std::string_view address = nextWord(rest);
        if (!isAddress(address)) return warn(n, "device address must be AA:BB:CC:DD:EE:FF, got " + quote(address));
        const std::string_view codWord = nextWord(rest);
        SimDevice device{std::string(address), std::nullopt, std::nullopt};
        // A missing class word is read as empty, fails parseCod and drops the device with a
        // warning. "-" leaves the class unset.
        if (codWord != "-") {
            device.cod = parseCod(codWord);
            if (!device.cod) return warn(n, "device class must be hex up to 0xFFFFFF or '-', got " + quote(codWord));
        }
        // A device without a name is still kept, with no name and a warning. An explicit "-" gives
        // no name and no warning.
        if (rest.empty()) {
            warn(n, "device " + std::string(address) + " has no name; its name cannot be read");
        } else if (rest != "-") {
            device.name = std::string(rest);
        }
        world_.devices.push_back(std::move(device));
    }

    SimWorld world_;
};

}  // namespace

SimWorld parseSimWorld(std::string_view text) { return Parser().run(text); }

std::string toWinePath(std::string_view path) {
    // "/tmp/w.txt" becomes "Z:\tmp\w.txt". Relative paths and drive paths stay as given.
    if (path.empty() || path.front() != '/') return std::string(path);
    std::string out = "Z:";
    out.reserve(path.size() + 2);
    for (char c : path) out += (c == '/') ? '\\' : c;
    return out;
}

fs::path pathFromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value || !*value) return {};
#ifdef _WIN32
    return fs::path(toWinePath(value));
#else
    return fs::path(value);
#endif
}

SimWorldReader::SimWorldReader(fs::path controlFile, WarningSink sink)
    : controlFile_(std::move(controlFile)), sink_(std::move(sink)) {}

SimWorldReader SimWorldReader::fromEnvironment(WarningSink sink) {
    return SimWorldReader(pathFromEnvironment(kSimWorldVariable), std::move(sink));
}

SimWorld SimWorldReader::read() const {
    // With no control file the result is the default world, and nothing is cached.
    if (controlFile_.empty()) return {};
    // Taken before the read: a change during the read shows as a new stamp next time.
    const std::optional<FileStamp> stamp = stampFile(controlFile_);
    {
        std::lock_guard lock(mutex_);
        // The lock covers only this check and the final store, not the file read. Two threads may
        // therefore each read and parse, and the later store wins.
        if (lastStamp_ && !mayHaveChanged(*lastStamp_, stamp)) return lastWorld_;
    }
    std::optional<std::string> text;
    try {
        text = readWholeFile(controlFile_);
    } catch (...) {
        // A folder or a file that cannot be read is no world at all, like a missing one.
    }
    const bool readable = text.has_value();
    SimWorld world = readable ? parseSimWorld(*text) : SimWorld{};

    std::lock_guard lock(mutex_);
    // Warnings are compared with the last set reported, not with the last read. An unreadable file
    // in between leaves that set alone, so the same warnings are not repeated once the file reads
    // again.
    if (sink_ && readable && world.warnings != lastReported_) {
        lastReported_ = world.warnings;
        for (const std::string& warning : world.warnings) sink_(warning);
    }
    // An unreadable file stores no stamp, so the next call reads again rather than reusing the
    // empty world.
    lastStamp_ = readable ? stamp : std::nullopt;
    lastWorld_ = world;
    return world;
}

SimWorldReader::WarningSink stderrWarningSink() {
    return [](const std::string& warning) { std::fprintf(stderr, "simulated world: %s\n", warning.c_str()); };
}

}  // namespace fernshade
