// The Windows session of fernshade-sim.exe, for Wine, which cannot lock the
// workstation or log a user off: each call is recorded as one line of the
// trace file, and the secure-desktop test answers from the control file.
#pragma once

#include "platform/file_system.h"
#include <mutex>
#include <string>

#include "bluetooth/simworld.h"
#include "engine/session_port.h"

namespace fernshade {

class SimulatedSession final : public SessionPort {
public:
    // An empty trace path records nothing.
    SimulatedSession(const SimWorldReader& world, fs::path traceFile);
    // Trace file from FERNSHADE_SIMTRACE.
    static fs::path traceFileFromEnvironment();

    // Appends "LockWorkStation".
    void lockWorkStation() override;
    // Appends "ExitWindowsEx FLAGS" and answers false when the world says
    // `fail logoff`. It does not end the program: on true the caller ends it,
    // as Windows would at the end of the session.
    bool exitWindowsEx(std::uint32_t flags) override;
    // `desktop locked` in the control file.
    bool isDesktopLocked() override;

private:
    void trace(const std::string& line);

    const SimWorldReader& world_;
    fs::path traceFile_;
    std::mutex traceMutex_;
};

}  // namespace fernshade
