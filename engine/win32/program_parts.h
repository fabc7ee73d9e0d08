// What differs between the shipped program and its simulated twin: the radio
// backend, the Windows session and, when set, the shell of the side actions.
// Everything else is the same program.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "bluetooth/wcl.h"
#include "engine/session_port.h"
#include "lockscreen/win32/side_actions.h"

namespace fernshade::win32 {

struct ProgramParts {
    std::unique_ptr<wcl::RadioBackend> radio;
    std::unique_ptr<SessionPort> session;
    // Windows' own shell when not set.
    std::optional<SideActionsShell> shell;
};

// The entry procedure: loads the hidden main window and runs the program until
// its last window is gone. Returns the process exit code.
int runProgram(ProgramParts parts);

}  // namespace fernshade::win32
