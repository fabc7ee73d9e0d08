// The Windows session as the program sees it: the workstation lock, ending the
// session, and whether Windows' own lock screen has the input.
#pragma once

#include <cstdint>

namespace fernshade {

class SessionPort {
public:
    virtual ~SessionPort() = default;
    virtual void lockWorkStation() = 0;
    // true when the request was accepted (the session is then ending).
    virtual bool exitWindowsEx(std::uint32_t flags) = 0;
    // Windows' own lock screen or a secure desktop has the input.
    virtual bool isDesktopLocked() = 0;
};

}  // namespace fernshade
