// The simulated world of fernshade-sim.exe: a plain-text control file that
// says which radios the PC has, which devices are in range, how long passes
// and discoveries take, and which calls fail. Tests rewrite the file to move
// phones; every change to the file is seen at the next use.
//
// Statements, one per line (blank lines and lines starting with '#' ignored):
//   radio CODE                  a radio of stack type CODE (decimal, may be negative)
//   fail enumerate|start|discover|logoff
//   pass MS                     1..86400000, default 500
//   discover MS                 0..86400000, default 1500
//   desktop locked
//   shell wait MS               0..86400000, default 0
//   device ADDRESS COD NAME     ADDRESS AA:BB:CC:DD:EE:FF (hex, any case);
//                               COD hex (0x optional, at most 0xFFFFFF) or '-';
//                               NAME the rest of the line, or '-'
// Keywords are lower case. Words are separated by blanks or tabs; lines may end
// in LF or CR LF. A statement that cannot be read is ignored and gives a
// warning; the rest of the file still counts. A device line without a NAME
// keeps the device, with a name that cannot be read, and warns.
#pragma once

#include <chrono>
#include <cstdint>
#include "platform/file_system.h"
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_stamp.h"

namespace fernshade {

struct SimDevice {
    std::string address;
    std::optional<std::int32_t> cod;
    std::optional<std::string> name;

    bool operator==(const SimDevice&) const = default;
};

struct SimWorld {
    std::vector<std::int32_t> radios;
    bool failEnumerate = false;
    bool failStart = false;
    bool failDiscover = false;
    bool failLogoff = false;
    std::chrono::milliseconds passInterval{500};
    std::chrono::milliseconds discoverTime{1500};
    bool desktopLocked = false;
    // How long the shell's "open" of a command line waits before it starts it,
    // as one waiting on an unreachable network path does.
    std::chrono::milliseconds shellWait{0};
    std::vector<SimDevice> devices;
    // "line N: what was wrong", one per statement that was ignored or only half read.
    std::vector<std::string> warnings;
};

SimWorld parseSimWorld(std::string_view text);

// A path as the program should open it. On Windows (Wine) a Unix path, one
// starting with '/', becomes "Z:" followed by the path with '\' for '/';
// anything else is used as it is.
std::string toWinePath(std::string_view path);

// The path in an environment variable, fit for this host; empty when the
// variable is unset or empty.
fs::path pathFromEnvironment(const char* variable);

constexpr const char* kSimWorldVariable = "FERNSHADE_SIMWORLD";
constexpr const char* kSimTraceVariable = "FERNSHADE_SIMTRACE";

// Gives the control file's world at every call, read again only when the file
// may have changed since it was last read (its stamp, platform/file_stamp.h:
// size, times, identity, so a file renamed over it is seen too); thread-safe.
// A missing or unreadable file, or an empty path, is a world with no radio.
// Warnings go to the sink (when set) once per distinct set of warnings, so a
// file used at every pass does not repeat them.
class SimWorldReader {
public:
    using WarningSink = std::function<void(const std::string&)>;

    explicit SimWorldReader(fs::path controlFile, WarningSink sink = {});
    static SimWorldReader fromEnvironment(WarningSink sink = {});

    SimWorld read() const;
    const fs::path& controlFile() const { return controlFile_; }

private:
    fs::path controlFile_;
    WarningSink sink_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> lastReported_;
    // The world of the last read and the stamp the file had just before it.
    mutable std::optional<FileStamp> lastStamp_;
    mutable SimWorld lastWorld_;
};

// Writes each warning to standard error as one line.
SimWorldReader::WarningSink stderrWarningSink();

}  // namespace fernshade
