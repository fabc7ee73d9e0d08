// The per-user settings store of a Visual Basic program (SaveSetting and
// GetSetting): HKCU\Software\VB and VBA Program Settings\<application>\<section>,
// one REG_SZ value per key. Values stored by the old program are found there.
#pragma once

#include <string>

#include "platform/user_settings_port.h"

namespace fernshade {

class WinUserSettings final : public UserSettingsPort {
public:
    static constexpr const char* kStoreKey = "Software\\VB and VBA Program Settings";

    // Empty names, or names holding a backslash or a zero byte, address nothing:
    // reads give Missing and saves store nothing.
    SettingRead getSetting(std::string_view application, std::string_view section,
                           std::string_view key) override;
    bool saveSetting(std::string_view application, std::string_view section, std::string_view key,
                     std::string_view value) override;

    // The registry key that holds one section, or empty when the names address nothing.
    static std::string sectionKeyPath(std::string_view application, std::string_view section);
};

}  // namespace fernshade
