#include "settings/win32/policy_registry.h"

#include <string>

#include "platform/win32/registry.h"
#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

std::optional<PolicyRegistryValue> RegistryPolicySource::readPolicyValue(PolicyScope scope, std::string_view name) {
    // Group Policy writes the machine's values in the 64-bit view, which a
    // 32-bit program on 64-bit Windows does not see by default.
    const HKEY root = scope == PolicyScope::Computer ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const REGSAM view = scope == PolicyScope::Computer ? KEY_WOW64_64KEY : 0;
    OwnedKey key;
    if (RegOpenKeyExA(root, kPolicyKeyPath, 0, KEY_QUERY_VALUE | view, key.put()) != ERROR_SUCCESS) {
        key.release();
        return std::nullopt;
    }
    const std::string valueName(name);
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExA(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    if (type != REG_DWORD || size != sizeof(DWORD)) return PolicyRegistryValue{false, 0};
    DWORD data = 0;
    size = sizeof(data);
    if (RegQueryValueExA(key.get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(DWORD)) {
        return std::nullopt;
    }
    return PolicyRegistryValue{true, data};
}

bool announcesPolicyChange(UINT message, LPARAM lParam) {
    if (message != WM_SETTINGCHANGE || lParam == 0) return false;
    return lstrcmpiA(reinterpret_cast<const char*>(lParam), "Policy") == 0;
}

}  // namespace fernshade::win32
