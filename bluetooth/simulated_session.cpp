#include "bluetooth/simulated_session.h"

#include "platform/file_system.h"

namespace fernshade {

SimulatedSession::SimulatedSession(const SimWorldReader& world, fs::path traceFile)
    : world_(world), traceFile_(std::move(traceFile)) {}

fs::path SimulatedSession::traceFileFromEnvironment() {
    return pathFromEnvironment(kSimTraceVariable);
}

void SimulatedSession::lockWorkStation() { trace("LockWorkStation"); }

bool SimulatedSession::exitWindowsEx(std::uint32_t flags) {
    trace("ExitWindowsEx " + std::to_string(flags));
    return !world_.read().failLogoff;
}

bool SimulatedSession::isDesktopLocked() { return world_.read().desktopLocked; }

void SimulatedSession::trace(const std::string& line) {
    if (traceFile_.empty()) return;
    std::lock_guard lock(traceMutex_);
    // Opened per line and closed at once, so a test that polls the file sees
    // each call as soon as it is made, even if the program dies right after.
    if (const File out = openFile(traceFile_, "ab")) {
        std::fwrite(line.data(), 1, line.size(), out.get());
        std::fputc('\n', out.get());
    }
}

}  // namespace fernshade
