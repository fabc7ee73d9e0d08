// One copy of the program per logon session: two would share the hook
// library's state, and either could switch the other's blocking off.
#pragma once

#include <windows.h>

namespace fernshade::win32 {

inline constexpr char kAlreadyRunningMessage[] = "Bluetooth PC Fernshade! is already running.";

class OneCopy {
public:
    // Claims the session's one copy; false when another copy holds it.
    bool claim();
    ~OneCopy();

private:
    HANDLE mutex_ = nullptr;
};

}  // namespace fernshade::win32
