// One copy of the program per logon session: two would share the hook
// library's state, and either could switch the other's blocking off.
#pragma once

#include <windows.h>

#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

inline constexpr char kAlreadyRunningMessage[] = "Bluetooth PC Fernshade! is already running.";

// "/restore" while a copy runs: what the record holds is that copy's lock, its
// own to put back, so nothing is touched. 0 and 1 are restoreLockChangesAndExit's.
inline constexpr int kRestoreRefusedExitCode = 2;
inline constexpr char kRestoreRefusedMessage[] =
    "fernshade: /restore changed nothing: Bluetooth PC Fernshade! is running in this session; exit it first.";

class OneCopy {
public:
    // Claims the session's one copy; false when another copy holds it.
    bool claim();

private:
    OwnedHandle mutex_;
};

}  // namespace fernshade::win32
