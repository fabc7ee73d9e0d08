/*
 * Keeps per-user text settings as REG_SZ values under HKEY_CURRENT_USER at kStoreKey, one key per
 * application and section. sectionKeyPath checks both names and builds the key path; getSetting
 * and saveSetting also check the key name, then call regQueryString or regSetString.
 */
#include "platform/win32/user_settings.h"

#include "platform/win32/registry.h"

namespace fernshade {
namespace {

bool usableName(std::string_view name) {
    // The two-character view holds both the backslash and the zero byte; a backslash would reach
    // into another key and a zero byte would cut the name.
    return !name.empty() && name.find_first_of(std::string_view("\\\0", 2)) == std::string_view::npos;
}

}  // namespace

// For "App" and "Main" the path is "Software\VB and VBA Program Settings\App\Main".
std::string WinUserSettings::sectionKeyPath(std::string_view application, std::string_view section) {
    if (!usableName(application) || !usableName(section)) return {};
    std::string path = kStoreKey;
    path += '\\';
    path += application;
    path += '\\';
    path += section;
    return path;
}

SettingRead WinUserSettings::getSetting(std::string_view application, std::string_view section,
                                        std::string_view key) {
    const std::string path = sectionKeyPath(application, section);
    // Unusable names return a default-constructed SettingRead without touching the registry.
    if (path.empty() || key.empty() || key.find('\0') != std::string_view::npos) return {};
    RegStringRead read = regQueryString(HKEY_CURRENT_USER, path, std::string(key));
    switch (read.status) {
        case RegStringStatus::Found: return {SettingStatus::Found, std::move(read.text)};
        case RegStringStatus::Missing: return {SettingStatus::Missing, {}};
        // Unreadable falls through to the common return below.
        case RegStringStatus::Unreadable: break;
    }
    return {SettingStatus::Unreadable, {}};
}

bool WinUserSettings::saveSetting(std::string_view application, std::string_view section, std::string_view key,
                                  std::string_view value) {
    const std::string path = sectionKeyPath(application, section);
    if (path.empty() || key.empty() || key.find('\0') != std::string_view::npos) return false;
    return regSetString(HKEY_CURRENT_USER, path, std::string(key), value);
}

}  // namespace fernshade
