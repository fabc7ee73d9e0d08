/*
 * Adjusts two desktop values in the current user's hive: AutoEndTasks is always written as the
 * string "1", while ScreenSaverIsSecure is rewritten to "0" only when it reads exactly "1".
 */
#include "lockscreen/policy_switches.h"

#include <string>

namespace fernshade {

namespace {

constexpr const char* kHive = "HKCU";
constexpr const char* kDesktop = "Control Panel\\Desktop";

}  // namespace

void setAutoEndTasks(RegistryPort& registry) {
    registry.writeValue(kHive, kDesktop, "AutoEndTasks", RegType::String, RegValue{std::string("1")});
}

void disableScreensaverPassword(RegistryPort& registry) {
    const RegValue current =
        registry.readValue(kHive, kDesktop, "ScreenSaverIsSecure", RegType::String, RegValue{std::string()});
    const auto* text = std::get_if<std::string>(&current);
    // Any other text, or a value that is not held as a string, is left untouched.
    if (text && *text == "1") {
        registry.writeValue(kHive, kDesktop, "ScreenSaverIsSecure", RegType::String, RegValue{std::string("0")});
    }
}

}  // namespace fernshade
