// rEsTaRt: ends the Windows session of the current user. On Windows NT the
// shutdown privilege is enabled in the process token first. Every failure is
// raised as a ShutdownFailure carrying a numbered code; nothing is shown here.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/engine_ports.h"
#include "engine/session_port.h"

namespace fernshade::win32 {

enum class ShutdownErrorCode : std::uint32_t {
    ShutdownFailed = 0x8004062B,
    PrivilegeValueNotFound = 0x8004062C,
    NoCurrentProcess = 0x8004062D,
    NotPrivileged = 0x8004062E,
};

class ShutdownFailure : public std::runtime_error {
public:
    ShutdownFailure(ShutdownErrorCode code, std::string description);
    ShutdownErrorCode code() const { return code_; }
    std::uint32_t number() const { return static_cast<std::uint32_t>(code_); }
    // The program file's name without extension, then ".mShutDown".
    const std::string& source() const { return source_; }
    const std::string& description() const { return description_; }

private:
    ShutdownErrorCode code_;
    std::string source_;
    std::string description_;
};

// "<program name>.mShutDown".
std::string shutdownErrorSource();

// ExitWindowsEx(flags | EWX_FORCE) through the session; true when Windows took
// the request. Throws ShutdownFailure (0x8004062B) when it refused, or the
// privilege errors of enableShutdownPrivilege on Windows NT.
bool shutdownSystem(SessionPort& session, std::uint32_t flags);
// Enables SeShutdownPrivilege; true, or throws (0x8004062C..0x8004062E).
bool enableShutdownPrivilege();
// Asked of Windows once; a failed question is asked again next time.
bool isWindowsNT();
// The system's text for a Windows error, line break included; empty if none.
std::string systemErrorText(std::uint32_t code);

}  // namespace fernshade::win32
