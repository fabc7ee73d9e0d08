// The Windows side of what a lock switches and puts back: the current user's
// registry values, the accessibility features' flags of this session, and the
// stored record in the program's per-user settings key.
#pragma once

#include <string>

#include "engine/engine_ports.h"
#include "lockscreen/lock_restore.h"

namespace fernshade::win32 {

class WinRawRegistry final : public RawRegistryPort {
public:
    RawRegistryRead read(std::string_view keyPath, std::string_view valueName) override;
    bool write(std::string_view keyPath, std::string_view valueName, const RawRegistryValue& value) override;
    bool remove(std::string_view keyPath, std::string_view valueName) override;
};

// SystemParametersInfo for Sticky Keys, Filter Keys, Toggle Keys, High
// Contrast and Mouse Keys. Changes
// hold for this logon session only and are never written to the user's
// profile, so a session that ends takes them with it.
class WinAccessibility final : public AccessibilityPort {
public:
    std::optional<std::uint32_t> flags(AccessibilityShortcut shortcut) override;
    bool setFlags(AccessibilityShortcut shortcut, std::uint32_t flags) override;
};

// HKCU\Software\VB and VBA Program Settings\Fernshade\Restore, value "lock"
// (REG_SZ); the key goes when the record goes and nothing else is in it.
class WinRestoreRecordStore final : public RestoreRecordPort {
public:
    static constexpr const char* kKeyPath = "Software\\VB and VBA Program Settings\\Fernshade\\Restore";
    static constexpr const char* kValueName = "lock";

    std::optional<std::string> load() override;
    bool save(std::string_view text) override;
    bool erase() override;
};

// All three, and the mechanism over them; the lock sequences switch and put
// back through it.
class WindowsLockRestore final : public LockPoliciesPort {
public:
    WindowsLockRestore() : restore_(registry_, accessibility_, store_) {}
    WindowsLockRestore(const WindowsLockRestore&) = delete;
    WindowsLockRestore& operator=(const WindowsLockRestore&) = delete;
    LockRestore& get() { return restore_; }

    std::vector<std::string> applyLockPolicies() override { return restore_.lock(); }
    void clearLockPolicies() override { restore_.unlock(); }
    std::vector<std::string> enforceLockPolicies() override { return restore_.enforce(); }

private:
    WinRawRegistry registry_;
    WinAccessibility accessibility_;
    WinRestoreRecordStore store_;
    LockRestore restore_;
};

// The uninstaller's "/restore": puts back what a run that ended while locked
// left switched. 0: nothing is left to put back; 1: something could not be.
int restoreLockChangesAndExit();

}  // namespace fernshade::win32
