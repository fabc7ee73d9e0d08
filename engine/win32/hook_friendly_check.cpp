/*
 * Checks a typed password on a worker thread through runBesideHook, and wipes that thread's own
 * copy of the text once the check returns or throws.
 */
#include "engine/win32/hook_friendly_check.h"

#include "security/password_text.h"

namespace fernshade::win32 {

bool HookFriendlyCheck::isUserPassword(const std::string& typed) {
    return runBesideHook([this, copy = typed]() mutable {
        struct Wipe {
            std::string& text;
            ~Wipe() { wipePassword(text); }
        } wipe{copy};
        return slowCheck_.isUserPassword(copy);
    });
}

}  // namespace fernshade::win32
