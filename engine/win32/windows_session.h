// The real Windows session: the workstation lock, ending the session, and the
// test whether Windows' own lock screen or a secure desktop has the input.
#pragma once

#include "engine/session_port.h"

namespace fernshade::win32 {

class WindowsSession final : public SessionPort {
public:
    void lockWorkStation() override;
    bool exitWindowsEx(std::uint32_t flags) override;
    bool isDesktopLocked() override;
};

}  // namespace fernshade::win32
