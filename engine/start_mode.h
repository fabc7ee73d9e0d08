// What the program is started to do. With no arguments it is the tray program.
// The uninstaller starts it once with "/restore": it puts back what a lock had
// switched (left by a run that ended while locked) and ends, showing nothing.
#pragma once

#include <string>
#include <vector>

namespace fernshade {

enum class StartMode { Program, RestoreAndExit };

inline constexpr const char* kRestoreSwitch = "/restore";

// The arguments after the program's own name. "/restore" or "-restore" in any
// letter case, alone; anything else starts the program as before.
StartMode startModeFor(const std::vector<std::string>& arguments);

}  // namespace fernshade
