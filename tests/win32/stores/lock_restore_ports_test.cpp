// What a lock switches, over the real registry and the real accessibility
// calls: every value read back, one set back behind the lock set again, and
// everything put back at the unlock.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lockscreen/win32/lock_restore_ports.h"
#include "platform/win32/registry.h"

namespace fernshade::win32 {
namespace {

// The four values as they are now, so a test leaves the prefix as it found it.
class PoliciesAsTheyWere {
public:
    PoliciesAsTheyWere() {
        for (const LockPolicyValue& v : kLockPolicyValues) saved_.push_back(WinRawRegistry().read(v.keyPath, v.valueName));
    }
    ~PoliciesAsTheyWere() {
        WinRawRegistry registry;
        for (std::size_t i = 0; i < kLockPolicyValues.size(); ++i) {
            const LockPolicyValue& v = kLockPolicyValues[i];
            if (saved_[i].status == RawReadStatus::Present) {
                registry.write(v.keyPath, v.valueName, saved_[i].value);
            } else {
                registry.remove(v.keyPath, v.valueName);
            }
        }
        WinRestoreRecordStore().erase();
    }

private:
    std::vector<RawRegistryRead> saved_;
};

RawRegistryValue dword(std::uint32_t n) {
    return {kRegDword, {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                        static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)}};
}

// Each feature's structure is the one Windows expects: a wrong size fails the call.
TEST(WinAccessibility, ReadsTheFlagsOfEveryFeatureWhoseShortcutIsSwitched) {
    WinAccessibility accessibility;
    for (AccessibilityShortcut feature : {AccessibilityShortcut::StickyKeys, AccessibilityShortcut::FilterKeys,
                                          AccessibilityShortcut::ToggleKeys, AccessibilityShortcut::HighContrast,
                                          AccessibilityShortcut::MouseKeys}) {
        EXPECT_TRUE(accessibility.flags(feature).has_value()) << shortcutName(feature);
    }
}

TEST(WindowsLockRestore, AValueSetBackWhileLockedIsSetAgainAndTheUnlockPutsBackTheRest) {
    PoliciesAsTheyWere cleanUp;
    WinRawRegistry registry;
    const LockPolicyValue& taskManager = kLockPolicyValues[1];
    const LockPolicyValue& logOff = kLockPolicyValues[3];
    ASSERT_STREQ(taskManager.valueName, "DisableTaskMgr");
    for (const LockPolicyValue& v : kLockPolicyValues) registry.remove(v.keyPath, v.valueName);
    ASSERT_TRUE(registry.write(logOff.keyPath, logOff.valueName, dword(0)));

    WindowsLockRestore restore;
    EXPECT_EQ(restore.applyLockPolicies(), std::vector<std::string>{});
    for (const LockPolicyValue& v : kLockPolicyValues) {
        const RawRegistryRead read = registry.read(v.keyPath, v.valueName);
        EXPECT_EQ(read.status, RawReadStatus::Present) << v.valueName;
        EXPECT_EQ(read.value, lockedPolicyValue()) << v.valueName;
    }

    ASSERT_TRUE(registry.write(taskManager.keyPath, taskManager.valueName, dword(0)));
    EXPECT_EQ(restore.enforceLockPolicies(), std::vector<std::string>{});
    EXPECT_EQ(registry.read(taskManager.keyPath, taskManager.valueName).value, lockedPolicyValue());

    // What was there before the lock: NoLogOff's 0, and no other value at all.
    restore.clearLockPolicies();
    EXPECT_EQ(registry.read(logOff.keyPath, logOff.valueName).value, dword(0));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(registry.read(kLockPolicyValues[i].keyPath, kLockPolicyValues[i].valueName).status,
                  RawReadStatus::Missing)
            << kLockPolicyValues[i].valueName;
    }
    EXPECT_EQ(WinRestoreRecordStore().load(), std::nullopt);
}

}  // namespace
}  // namespace fernshade::win32
