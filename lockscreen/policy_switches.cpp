#include "lockscreen/policy_switches.h"

#include <array>
#include <string>

namespace fernshade {

namespace {

constexpr const char* kHive = "HKCU";
constexpr const char* kSystemPolicies = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr const char* kExplorerPolicies = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr const char* kDesktop = "Control Panel\\Desktop";

struct PolicyValue {
    const char* keyPath;
    const char* valueName;
};

// Always written together, in this order.
constexpr std::array<PolicyValue, 4> kLockPolicies{{
    {kSystemPolicies, "DisableLockWorkstation"},
    {kSystemPolicies, "DisableTaskMgr"},
    {kSystemPolicies, "DisableChangePassword"},
    {kExplorerPolicies, "NoLogOff"},
}};

void writeLockPolicies(RegistryPort& registry, std::int32_t value) {
    for (const PolicyValue& policy : kLockPolicies) {
        registry.writeValue(kHive, policy.keyPath, policy.valueName, RegType::Dword, RegValue{value});
    }
}

}  // namespace

void applyLockPolicies(RegistryPort& registry) { writeLockPolicies(registry, 1); }

void clearLockPolicies(RegistryPort& registry) { writeLockPolicies(registry, 0); }

void setAutoEndTasks(RegistryPort& registry) {
    registry.writeValue(kHive, kDesktop, "AutoEndTasks", RegType::String, RegValue{std::string("1")});
}

void disableScreensaverPassword(RegistryPort& registry) {
    const RegValue current =
        registry.readValue(kHive, kDesktop, "ScreenSaverIsSecure", RegType::String, RegValue{std::string()});
    const auto* text = std::get_if<std::string>(&current);
    if (text && *text == "1") {
        registry.writeValue(kHive, kDesktop, "ScreenSaverIsSecure", RegType::String, RegValue{std::string("0")});
    }
}

}  // namespace fernshade
