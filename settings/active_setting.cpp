/*
 * Records the protection switch made from the tray. Active is set in the settings in use, and the
 * record is written with what the policy's userSettings gives back when a policy is set. A failed
 * write calls notSaved_, if one is given.
 */
#include "settings/active_setting.h"

#include "settings/settings_record.h"

namespace fernshade {

void ActiveSettingStore::saveActive(std::int32_t active) {
    settings_.Active = active;
    const Settings stored = policy_ ? policy_->userSettings(settings_) : settings_;
    if (!writeSettingsRecord(folder_.settingsPath(), stored) && notSaved_) notSaved_();
}

std::string ActiveSettingStore::notSavedMessage() const {
    return "The settings could not be saved in\r\n" + folder_.settingsPath().string() +
           "\r\n\r\nProtection has been switched as you asked, but the next start may use the previous setting.";
}

}  // namespace fernshade
