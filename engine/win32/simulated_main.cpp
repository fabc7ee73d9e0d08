// fernshade-sim.exe: the same program over the simulated radio, Windows session
// and slow shell of a control file (FERNSHADE_SIMWORLD), for tests, the Linux
// demo and the benchmark.
#include <windows.h>

#include <string>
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

// Windows' shell, whose "open" first waits as long as the world says at that
// moment ("shell wait MS"), as one waiting on an unreachable network path does.
fernshade::win32::SideActionsShell waitingShell(const fernshade::SimWorldReader& world) {
    fernshade::win32::SideActionsShell shell = fernshade::win32::SideActionsShell::windows();
    shell.open = [&world, open = std::move(shell.open)](const std::string& file, const std::string& params,
                                                        const std::string& folder) {
        const auto wait = world.read().shellWait;
        if (wait.count() > 0) Sleep(static_cast<DWORD>(wait.count()));
        return open(file, params, folder);
    };
    return shell;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    fernshade::win32::loadLibrariesFromSystemFolderOnly();
    static const fernshade::SimWorldReader world =
        fernshade::SimWorldReader::fromEnvironment(fernshade::stderrWarningSink());
    fernshade::win32::ProgramParts parts;
    parts.radio = std::make_unique<fernshade::SimulatedRadio>(world);
    parts.session = std::make_unique<LoggingOffSession>(world);
    parts.shell = waitingShell(world);
    return fernshade::win32::runProgram(std::move(parts));
}
