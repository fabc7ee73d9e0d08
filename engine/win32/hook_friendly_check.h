// A password check that keeps the low-level keyboard hook answered. The check
// is deliberately slow (a key derivation); on the thread that owns the hook it
// would hold every key stroke of the desktop, and Windows drops a hook that
// keeps it waiting too long. So the check runs on a worker thread while this
// thread handles only the messages sent to it, the hook calls among them;
// posted messages and input wait in the queue until the answer is in.
#pragma once

#include "engine/engine_ports.h"

namespace fernshade::win32 {

class HookFriendlyCheck final : public PasswordCheckPort {
public:
    explicit HookFriendlyCheck(PasswordCheckPort& slowCheck) : slowCheck_(slowCheck) {}
    bool isUserPassword(const std::string& typed) override;

private:
    PasswordCheckPort& slowCheck_;
};

}  // namespace fernshade::win32
