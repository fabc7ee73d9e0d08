/*
 * Connects the portable lock-restore mechanism to Windows: raw values under the current user's
 * registry hive, the flags of five accessibility features through SystemParametersInfoA, and the
 * stored restore record as a registry string under a fixed key. Each port method calls a registry
 * helper or the system call and turns its result into the port's own status or optional type,
 * copying bytes between vector types on the way. restoreLockChangesAndExit builds the whole set
 * and runs one restore from the stored record.
 */
#include "lockscreen/win32/lock_restore_ports.h"

#include <windows.h>

#include "platform/win32/registry.h"

namespace fernshade::win32 {

// The helper's three statuses map one to one: Found becomes Present with type and bytes copied,
// Missing stays Missing, and Failed falls through to a Failed result with an empty value.
RawRegistryRead WinRawRegistry::read(std::string_view keyPath, std::string_view valueName) {
    RegRawRead raw = regQueryRawValue(HKEY_CURRENT_USER, std::string(keyPath), std::string(valueName));
    switch (raw.status) {
    case RegRawStatus::Found:
        return {RawReadStatus::Present, RawRegistryValue{raw.type, std::vector<std::uint8_t>(raw.data.begin(),
                                                                                            raw.data.end())}};
    case RegRawStatus::Missing: return {RawReadStatus::Missing, {}};
    case RegRawStatus::Failed: break;
    }
    return {RawReadStatus::Failed, {}};
}

// The value's type and bytes are written as given, so a value read earlier goes back byte for
// byte.
bool WinRawRegistry::write(std::string_view keyPath, std::string_view valueName, const RawRegistryValue& value) {
    return regSetRawValue(HKEY_CURRENT_USER, std::string(keyPath), std::string(valueName), value.type,
                          std::vector<BYTE>(value.data.begin(), value.data.end()));
}

bool WinRawRegistry::remove(std::string_view keyPath, std::string_view valueName) {
    return regDeleteValue(HKEY_CURRENT_USER, std::string(keyPath), std::string(valueName));
}

namespace {

template <typename Info>
std::optional<Info> getInfo(UINT action) {
    Info info{};
    // Each of these structures begins with cbSize, which has to hold the structure's size before
    // SystemParametersInfoA will fill it in.
    info.cbSize = sizeof info;
    if (!SystemParametersInfoA(action, sizeof info, &info, 0)) return std::nullopt;
    return info;
}

// Reads the whole structure and changes only its flags, so that the feature's
// other settings (Filter Keys' timings) stay exactly as they are.
template <typename Info>
bool setInfoFlags(UINT getAction, UINT setAction, std::uint32_t flags) {
    std::optional<Info> info = getInfo<Info>(getAction);
    if (!info) return false;
    // The whole flag word is replaced, not merged, so the caller passes every bit it wants set.
    info->dwFlags = flags;
    return SystemParametersInfoA(setAction, sizeof(Info), &*info, 0) != FALSE;
}

// The build fails if the Windows headers give these shortcut bits other values than the ones the
// portable side clears.
static_assert(HCF_HOTKEYACTIVE == 0x4 && HCF_CONFIRMHOTKEY == 0x8 && MKF_HOTKEYACTIVE == 0x4 &&
              MKF_CONFIRMHOTKEY == 0x8 && SKF_HOTKEYACTIVE == 0x4 && FKF_HOTKEYACTIVE == 0x4 &&
              TKF_HOTKEYACTIVE == 0x4, "the shortcut bits the portable code clears");

// Only the shortcut bits change here, never the feature itself: without this
// flag Windows would play a theme change for every set.
constexpr DWORD kNoThemeChange = 0x00001000;

}  // namespace

std::optional<std::uint32_t> WinAccessibility::flags(AccessibilityShortcut shortcut) {
    switch (shortcut) {
    case AccessibilityShortcut::StickyKeys:
        if (auto info = getInfo<STICKYKEYS>(SPI_GETSTICKYKEYS)) return info->dwFlags;
        break;
    case AccessibilityShortcut::FilterKeys:
        if (auto info = getInfo<FILTERKEYS>(SPI_GETFILTERKEYS)) return info->dwFlags;
        break;
    case AccessibilityShortcut::ToggleKeys:
        if (auto info = getInfo<TOGGLEKEYS>(SPI_GETTOGGLEKEYS)) return info->dwFlags;
        break;
    case AccessibilityShortcut::HighContrast:
        // The no-theme-change bit is masked off on reading and added back on setting, so a value
        // read here and later written back matches what the portable code saw.
        if (auto info = getInfo<HIGHCONTRASTA>(SPI_GETHIGHCONTRAST)) return info->dwFlags & ~kNoThemeChange;
        break;
    case AccessibilityShortcut::MouseKeys:
        if (auto info = getInfo<MOUSEKEYS>(SPI_GETMOUSEKEYS)) return info->dwFlags;
        break;
    }
    // Reached when the system call fails; the caller gets no flags rather than zero.
    return std::nullopt;
}

bool WinAccessibility::setFlags(AccessibilityShortcut shortcut, std::uint32_t flags) {
    switch (shortcut) {
    case AccessibilityShortcut::StickyKeys:
        return setInfoFlags<STICKYKEYS>(SPI_GETSTICKYKEYS, SPI_SETSTICKYKEYS, flags);
    case AccessibilityShortcut::FilterKeys:
        return setInfoFlags<FILTERKEYS>(SPI_GETFILTERKEYS, SPI_SETFILTERKEYS, flags);
    case AccessibilityShortcut::ToggleKeys:
        return setInfoFlags<TOGGLEKEYS>(SPI_GETTOGGLEKEYS, SPI_SETTOGGLEKEYS, flags);
    case AccessibilityShortcut::HighContrast:
        return setInfoFlags<HIGHCONTRASTA>(SPI_GETHIGHCONTRAST, SPI_SETHIGHCONTRAST, flags | kNoThemeChange);
    case AccessibilityShortcut::MouseKeys:
        return setInfoFlags<MOUSEKEYS>(SPI_GETMOUSEKEYS, SPI_SETMOUSEKEYS, flags);
    }
    return false;
}

std::optional<std::string> WinRestoreRecordStore::load() {
    RegStringRead read = regQueryString(HKEY_CURRENT_USER, kKeyPath, kValueName);
    switch (read.status) {
    // The text is moved out of the read result rather than copied.
    case RegStringStatus::Found: return std::move(read.text);
    case RegStringStatus::Missing: return std::nullopt;
    case RegStringStatus::Unreadable: break;
    }
    // Something is there but not as we store it: hand it on, so that it is
    // judged unreadable and dropped rather than silently kept.
    return std::string();
}

bool WinRestoreRecordStore::save(std::string_view text) {
    return regSetString(HKEY_CURRENT_USER, kKeyPath, kValueName, text);
}

bool WinRestoreRecordStore::erase() {
    const bool gone = regDeleteValue(HKEY_CURRENT_USER, kKeyPath, kValueName);
    // The key is removed only after its value is gone; a failed value delete leaves both in place
    // and returns false.
    if (gone) regDeleteKeyIfEmpty(HKEY_CURRENT_USER, kKeyPath);
    return gone;
}

int restoreLockChangesAndExit() {
    WindowsLockRestore restore;
    const RestoreOutcome outcome = restore.get().restoreFromStore();
    // Only the count of changes still pending decides the exit code; nothing else in the outcome
    // is looked at.
    return outcome.pending == 0 ? 0 : 1;
}

}  // namespace fernshade::win32
