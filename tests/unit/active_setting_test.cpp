/*
 * Checks ActiveSettingStore against a real temporary folder. saveActive sets Settings::Active and
 * writes the whole settings record, so other fields such as LockTimePhone stay as they were. When
 * the doc folder is missing the write fails, but the switch in memory still holds. The callback
 * given at construction then runs once, and notSavedMessage names the settings path.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/active_setting.h"
#include "settings/settings_record.h"
#include "tests/unit/temp_folder.h"

namespace fernshade {
namespace {

TEST(ActiveSettingStore, SwitchesTheSettingAndStoresTheWholeRecordWithIt) {
    TempFolder temp("active");
    const DataFolder folder(temp.path());
    std::filesystem::create_directories(folder.docFolder());
    Settings settings;
    settings.LockTimePhone = 7;
    int told = 0;
    ActiveSettingStore store(settings, folder, [&] { ++told; });

    // Both values are saved in turn, so the second write must replace the first. The callback
    // stays silent while every write succeeds.
    for (const std::int32_t active : {0, 1}) {
        store.saveActive(active);
        EXPECT_EQ(settings.Active, active);
        SettingsRecord record{};
        ASSERT_TRUE(readSettingsRecord(folder.settingsPath(), record));
        EXPECT_EQ(record.Active, active);
        EXPECT_EQ(record.LockTimePhone, 7);
    }
    EXPECT_EQ(told, 0);
}

TEST(ActiveSettingStore, AFailedWriteIsToldAndTheSwitchStays) {
    TempFolder temp("active");
    const DataFolder folder(temp.path() / "missing");  // no doc folder: nothing can be written
    Settings settings;
    settings.Active = 1;
    int told = 0;
    ActiveSettingStore store(settings, folder, [&] { ++told; });

    store.saveActive(0);
    EXPECT_EQ(settings.Active, 0);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.settingsPath()));
    const std::string message = store.notSavedMessage();
    EXPECT_NE(message.find(folder.settingsPath().string()), std::string::npos) << message;
}

}  // namespace
}  // namespace fernshade
