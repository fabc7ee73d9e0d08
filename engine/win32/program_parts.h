// What differs between the shipped program and its simulated twin: the radio
// backend and the Windows session. Everything else is the same program.
#pragma once

#include <functional>
#include <memory>

#include "bluetooth/wcl.h"
#include "engine/session_port.h"

namespace fernshade::win32 {

struct ProgramParts {
    std::unique_ptr<wcl::RadioBackend> radio;
    std::unique_ptr<SessionPort> session;
};

// The entry procedure: loads the hidden main window and runs the program until
// its last window is gone. Returns the process exit code.
int runProgram(ProgramParts parts);

}  // namespace fernshade::win32
