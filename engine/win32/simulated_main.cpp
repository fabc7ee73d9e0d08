// fernshade-sim.exe: the same program over the simulated radio and Windows
// session of a control file (FERNSHADE_SIMWORLD), for tests and the Linux demo.
#include <windows.h>

#include <thread>

#include "bluetooth/simulated_radio.h"
#include "bluetooth/simulated_session.h"
#include "engine/win32/program_parts.h"
#include "ui/win32/win32_support.h"

namespace {

// A logoff ends every program of the session a moment later; so does this.
class LoggingOffSession final : public fernshade::SessionPort {
public:
    explicit LoggingOffSession(const fernshade::SimWorldReader& world)
        : session_(world, fernshade::SimulatedSession::traceFileFromEnvironment()) {}

    void lockWorkStation() override { session_.lockWorkStation(); }
    bool exitWindowsEx(std::uint32_t flags) override {
        if (!session_.exitWindowsEx(flags)) return false;
        std::thread([] {
            Sleep(300);
            ExitProcess(0);
        }).detach();
        return true;
    }
    bool isDesktopLocked() override { return session_.isDesktopLocked(); }

private:
    fernshade::SimulatedSession session_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    fernshade::win32::loadLibrariesFromSystemFolderOnly();
    static const fernshade::SimWorldReader world =
        fernshade::SimWorldReader::fromEnvironment(fernshade::stderrWarningSink());
    fernshade::win32::ProgramParts parts;
    parts.radio = std::make_unique<fernshade::SimulatedRadio>(world);
    parts.session = std::make_unique<LoggingOffSession>(world);
    return fernshade::win32::runProgram(std::move(parts));
}
