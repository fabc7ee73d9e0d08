#include "engine/win32/hook_friendly_check.h"

namespace fernshade::win32 {

bool HookFriendlyCheck::isUserPassword(const std::string& typed) {
    return runBesideHook([this, typed] { return slowCheck_.isUserPassword(typed); });
}

}  // namespace fernshade::win32
