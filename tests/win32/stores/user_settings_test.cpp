/*
 * Tests WinUserSettings, the per-user settings store, against the registry under a scratch
 * application name. saveSetting writes text into a section of the application. getRawValue
 * confirms that the text lands as REG_SZ under the section path that ScratchApplication builds.
 * getSetting reads it back with a status that tells apart a found value, an absent one, and a
 * value of another type.
 */
#include <gtest/gtest.h>

#include "platform/win32/registry.h"
#include "platform/win32/user_settings.h"
#include "tests/win32/stores/scratch_registry.h"

namespace fernshade {
namespace {

using testing::getRawValue;
using testing::ScratchApplication;
using testing::setRawValue;

TEST(UserSettingsTest, SettingsLiveWhereSaveSettingPutsThem) {
    ScratchApplication app;
    WinUserSettings settings;
    ASSERT_TRUE(settings.saveSetting(app.name(), "1", "inquiry", "value"));
    testing::RawRead raw = getRawValue(app.sectionPath("1"), "inquiry");
    ASSERT_TRUE(raw.found);
    EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
    // The raw bytes carry the NUL that ends the REG_SZ text.
    EXPECT_EQ(raw.bytes, std::string("value") + '\0');

    SettingRead read = settings.getSetting(app.name(), "1", "inquiry");
    EXPECT_EQ(read.status, SettingStatus::Found);
    EXPECT_EQ(read.value, "value");
}

// An old value is complemented text: every byte from 0x01 to 0xFF must come back
// as it went in, or an old password would be lost on the way.
TEST(UserSettingsTest, EveryNonZeroByteRoundTrips) {
    ScratchApplication app;
    WinUserSettings settings;
    std::string bytes;
    // Byte 0 is left out, so the loop builds 255 bytes, 0x01 through 0xFF, in order.
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    ASSERT_TRUE(settings.saveSetting(app.name(), "1", "all", bytes));
    SettingRead read = settings.getSetting(app.name(), "1", "all");
    ASSERT_EQ(read.status, SettingStatus::Found);
    ASSERT_EQ(read.value.size(), bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Bytes are compared as unsigned, so a failure shows 0x80 and above as their real values.
        EXPECT_EQ(static_cast<unsigned char>(read.value[i]), static_cast<unsigned char>(bytes[i])) << "byte " << i;
    }
}

TEST(UserSettingsTest, TellsMissingFromUnreadable) {
    ScratchApplication app;
    WinUserSettings settings;
    EXPECT_EQ(settings.getSetting(app.name(), "1", "inquiry").status, SettingStatus::Missing);
    ASSERT_TRUE(settings.saveSetting(app.name(), "1", "other", "x"));
    // A section that exists but lacks the name still reads as Missing.
    EXPECT_EQ(settings.getSetting(app.name(), "1", "inquiry").status, SettingStatus::Missing);

    const DWORD number = 5;
    // A DWORD under the name reads as Unreadable with an empty value, which a caller must tell
    // apart from a found empty string.
    ASSERT_TRUE(setRawValue(app.sectionPath("1"), "inquiry", REG_DWORD, &number, sizeof number));
    SettingRead read = settings.getSetting(app.name(), "1", "inquiry");
    EXPECT_EQ(read.status, SettingStatus::Unreadable);
    EXPECT_EQ(read.value, "");

    ASSERT_TRUE(settings.saveSetting(app.name(), "1", "empty", ""));
    read = settings.getSetting(app.name(), "1", "empty");
    EXPECT_EQ(read.status, SettingStatus::Found);
    EXPECT_EQ(read.value, "");
}

TEST(UserSettingsTest, NamesThatAddressNothingStoreNothing) {
    ScratchApplication app;
    WinUserSettings settings;
    // An empty application, section or key name is refused. So are a backslash in the section and
    // a NUL inside the key name.
    EXPECT_FALSE(settings.saveSetting("", "1", "k", "v"));
    EXPECT_FALSE(settings.saveSetting(app.name(), "", "k", "v"));
    EXPECT_FALSE(settings.saveSetting(app.name(), "1", "", "v"));
    EXPECT_FALSE(settings.saveSetting(app.name(), "a\\b", "k", "v"));
    EXPECT_FALSE(settings.saveSetting(app.name(), "1", std::string_view("k\0x", 3), "v"));
    EXPECT_EQ(settings.getSetting(app.name(), "", "k").status, SettingStatus::Missing);
    // None of the refused names left a value behind, not even as a nested key for "a\b".
    EXPECT_FALSE(getRawValue(app.sectionPath("1"), "k").found);
    EXPECT_FALSE(getRawValue(app.sectionPath("a\\b"), "k").found);
}

}  // namespace
}  // namespace fernshade
