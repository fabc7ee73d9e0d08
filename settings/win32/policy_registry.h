// The policy values as Group Policy leaves them in the registry: the computer's
// key under HKLM and the user's under HKCU, read again whenever Windows
// announces that policy changed.
#pragma once

#include <windows.h>

#include "settings/policy.h"

namespace fernshade::win32 {

class RegistryPolicySource final : public PolicySourcePort {
public:
    // A value that is there but cannot be read counts as not there.
    std::optional<PolicyRegistryValue> readPolicyValue(PolicyScope scope, std::string_view name) override;
};

// WM_SETTINGCHANGE whose text is "Policy": Group Policy has applied new values.
bool announcesPolicyChange(UINT message, LPARAM lParam);

}  // namespace fernshade::win32
