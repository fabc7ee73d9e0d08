// Group Policy values read from the real registry: the computer's key under
// HKLM and the user's under HKCU, each value with the type it was written with,
// and Windows' announcement that policy changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "settings/policy.h"
#include "settings/win32/policy_registry.h"

namespace fernshade {
namespace {

using win32::RegistryPolicySource;

// Opens the key only to learn whether it exists, then closes it at once.
bool keyExists(HKEY root) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, kPolicyKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Creates the key if needed and writes one value of the given type and size; a failing ASSERT
// returns from this helper only, and the test goes on.
void setValue(HKEY root, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, kPolicyKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

// The two policy keys of this prefix, made by the test and removed after it.
class PolicyKeys : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips the test rather than risk deleting policy values that were there before; made_
        // stays false, so TearDown then deletes nothing.
        if (keyExists(HKEY_LOCAL_MACHINE) || keyExists(HKEY_CURRENT_USER))
            GTEST_SKIP() << "policy keys already set in this prefix; not touching them";
        made_ = true;
    }
    void TearDown() override {
        if (!made_) return;
        // Deletes the key under both roots with all its values, whichever root the test wrote to.
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteTreeA(root, kPolicyKeyPath);
    }
    bool made_ = false;
};

TEST_F(PolicyKeys, EachValueIsReadWithItsType) {
    const DWORD three = 3;
    const std::uint64_t wide = 3;
    const char text[] = "3";
    const BYTE bytes[4] = {3, 0, 0, 0};
    setValue(HKEY_CURRENT_USER, "LockTimePhone", REG_DWORD, &three, sizeof(three));
    setValue(HKEY_CURRENT_USER, "UnlockTimePhone", REG_SZ, text, sizeof(text));
    setValue(HKEY_CURRENT_USER, "LockInactivityPhone", REG_QWORD, &wide, sizeof(wide));
    setValue(HKEY_CURRENT_USER, "LogonAttempts", REG_BINARY, bytes, sizeof(bytes));
    setValue(HKEY_CURRENT_USER, "Access", REG_DWORD, bytes, 2);  // too short for a DWORD

    struct Case {
        const char* name;
        std::optional<PolicyRegistryValue> read;
    };
    // Only a four-byte REG_DWORD reads with isDword set and its number. Text, QWORD, binary and a
    // two-byte DWORD are all found but read as not a DWORD with data 0. A name that was never
    // written reads as nullopt.
    const Case cases[] = {
        {"LockTimePhone", PolicyRegistryValue{true, 3}},
        {"locktimephone", PolicyRegistryValue{true, 3}},  // names are the registry's: any case
        {"UnlockTimePhone", PolicyRegistryValue{false, 0}},
        {"LockInactivityPhone", PolicyRegistryValue{false, 0}},
        {"LogonAttempts", PolicyRegistryValue{false, 0}},
        {"Access", PolicyRegistryValue{false, 0}},
        {"NoExit", std::nullopt},
    };
    RegistryPolicySource source;
    for (const Case& c : cases) {
        const std::optional<PolicyRegistryValue> read = source.readPolicyValue(PolicyScope::User, c.name);
        ASSERT_EQ(read.has_value(), c.read.has_value()) << c.name;
        // An absent value has nothing more to compare.
        if (!read) continue;
        EXPECT_EQ(read->isDword, c.read->isDword) << c.name;
        EXPECT_EQ(read->data, c.read->data) << c.name;
    }
    // Only the user's key was written, so the computer scope finds no key at all.
    EXPECT_FALSE(source.readPolicyValue(PolicyScope::Computer, "LockTimePhone")) << "no computer key";
}

TEST_F(PolicyKeys, TheComputersKeyWinsOverTheUsers) {
    const DWORD computer = 8, user = 2, one = 1, tooMany = 12;
    setValue(HKEY_LOCAL_MACHINE, "LockTimePhone", REG_DWORD, &computer, sizeof(computer));
    setValue(HKEY_CURRENT_USER, "LockTimePhone", REG_DWORD, &user, sizeof(user));
    setValue(HKEY_CURRENT_USER, "NoExit", REG_DWORD, &one, sizeof(one));
    setValue(HKEY_LOCAL_MACHINE, "LogonAttempts", REG_DWORD, &tooMany, sizeof(tooMany));

    RegistryPolicySource source;
    // readPolicy merges both scopes. The computer's 8 beats the user's 2, and the user-only NoExit
    // still applies. The computer's LogonAttempts of 12 is not taken and is the only problem,
    // named by its full HKLM path.
    const PolicyReading reading = readPolicy(source);
    EXPECT_EQ(reading.policy.value("LockTimePhone"), 8);
    EXPECT_TRUE(reading.policy.noExit());
    EXPECT_FALSE(reading.policy.value("LogonAttempts"));
    ASSERT_EQ(reading.problems.size(), 1u);
    EXPECT_EQ(reading.problems[0].fullName(), "HKLM\\SOFTWARE\\Policies\\Fernshade\\LogonAttempts");
}

TEST(PolicyChange, OnlyTheSettingChangeNamedPolicyIsOne) {
    char policy[] = "Policy";
    char lower[] = "policy";
    char environment[] = "Environment";
    // The LPARAM of WM_SETTINGCHANGE carries a pointer to text, so each buffer's address is passed
    // that way.
    const auto text = [](char* s) { return reinterpret_cast<LPARAM>(s); };
    EXPECT_TRUE(win32::announcesPolicyChange(WM_SETTINGCHANGE, text(policy)));
    // The name is matched in any case.
    EXPECT_TRUE(win32::announcesPolicyChange(WM_SETTINGCHANGE, text(lower)));
    EXPECT_FALSE(win32::announcesPolicyChange(WM_SETTINGCHANGE, text(environment)));
    EXPECT_FALSE(win32::announcesPolicyChange(WM_SETTINGCHANGE, 0)) << "a change of a system parameter";
    // The same text under any other message is not an announcement.
    EXPECT_FALSE(win32::announcesPolicyChange(WM_TIMECHANGE, text(policy)));
}

}  // namespace
}  // namespace fernshade
