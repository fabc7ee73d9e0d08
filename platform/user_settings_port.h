// The per-user settings store: string settings addressed by application name,
// section and key, where a Visual Basic program's SaveSetting puts them.
#pragma once

#include <string>
#include <string_view>

namespace fernshade {

enum class SettingStatus {
    Found,
    Missing,     // no such setting (or no such section)
    Unreadable,  // present, but not a string or not readable
};

struct SettingRead {
    SettingStatus status = SettingStatus::Missing;
    std::string value;  // the raw bytes of the string, without its terminating zero
};

class UserSettingsPort {
public:
    virtual ~UserSettingsPort() = default;
    virtual SettingRead getSetting(std::string_view application, std::string_view section,
                                   std::string_view key) = 0;
    // Returns false when nothing could be stored; the old value then stays.
    virtual bool saveSetting(std::string_view application, std::string_view section, std::string_view key,
                             std::string_view value) = 0;
};

}  // namespace fernshade
