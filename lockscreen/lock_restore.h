// What a lock changes in Windows, remembered before the first change and put
// back exactly afterwards: the four policy values and the keyboard shortcuts of
// the accessibility features. The record of what was there is stored before
// anything is written, so that a program that ends while locked (a crash, a
// kill, a session that ends) leaves enough behind for the next start, or the
// uninstaller, to put it back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernshade {

// ---- Ports ----

// One registry value exactly as stored: its type number and its bytes.
struct RawRegistryValue {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const RawRegistryValue&) const = default;
};

enum class RawReadStatus { Present, Missing, Failed };

struct RawRegistryRead {
    RawReadStatus status = RawReadStatus::Missing;
    RawRegistryValue value;
};

// Values of the current user's hive, by key path and value name, untouched by
// any conversion.
class RawRegistryPort {
public:
    virtual ~RawRegistryPort() = default;
    virtual RawRegistryRead read(std::string_view keyPath, std::string_view valueName) = 0;
    // Creates the key when it is missing. false: nothing changed.
    virtual bool write(std::string_view keyPath, std::string_view valueName, const RawRegistryValue& value) = 0;
    // true also when the value was not there.
    virtual bool remove(std::string_view keyPath, std::string_view valueName) = 0;
};

// The features whose keyboard shortcuts open a system window over the cover
// (High Contrast also changes the theme for good).
enum class AccessibilityShortcut : std::uint8_t { StickyKeys, FilterKeys, ToggleKeys, HighContrast, MouseKeys };

// The flags word of each accessibility feature, for this session only.
class AccessibilityPort {
public:
    virtual ~AccessibilityPort() = default;
    virtual std::optional<std::uint32_t> flags(AccessibilityShortcut shortcut) = 0;
    virtual bool setFlags(AccessibilityShortcut shortcut, std::uint32_t flags) = 0;
};

// Where the record lives between runs.
class RestoreRecordPort {
public:
    virtual ~RestoreRecordPort() = default;
    // nullopt: no record stored.
    virtual std::optional<std::string> load() = 0;
    virtual bool save(std::string_view text) = 0;
    virtual bool erase() = 0;
};

// ---- What is switched ----

struct LockPolicyValue {
    const char* keyPath;
    const char* valueName;
};

// Written together, in this order; each holds the REG_DWORD 1 while locked.
extern const std::array<LockPolicyValue, 4> kLockPolicyValues;

inline constexpr std::uint32_t kRegDword = 4;

// The DWORD 1 that a lock writes into each policy value.
RawRegistryValue lockedPolicyValue();

// The bits of a feature's flags that let its keyboard shortcut switch it on
// (the shortcut itself and its confirmation). Only these are cleared while
// locked: a feature that is on stays on.
std::uint32_t shortcutBits(AccessibilityShortcut shortcut);
const char* shortcutName(AccessibilityShortcut shortcut);

// ---- The record ----

struct RememberedPolicy {
    std::size_t index = 0;  // into kLockPolicyValues
    std::optional<RawRegistryValue> before;  // nullopt: the value did not exist
    bool operator==(const RememberedPolicy&) const = default;
};

struct RememberedShortcut {
    AccessibilityShortcut shortcut = AccessibilityShortcut::StickyKeys;
    std::uint32_t before = 0;
    bool operator==(const RememberedShortcut&) const = default;
};

struct RestoreRecord {
    std::vector<RememberedPolicy> policies;
    std::vector<RememberedShortcut> shortcuts;
    bool empty() const { return policies.empty() && shortcuts.empty(); }
    bool operator==(const RestoreRecord&) const = default;
};

// A value larger than this is not switched: it could not be remembered.
inline constexpr std::size_t kMaxRememberedValueBytes = 4096;
// A stored record longer than this is not read.
inline constexpr std::size_t kMaxRestoreRecordText = 64 * 1024;

// Plain text, one item a line, after a first line naming the format.
std::string formatRestoreRecord(const RestoreRecord& record);
// nullopt: not a record of this format (wrong first line, an unknown or
// malformed line, an item twice, too long). Nothing of it is then acted on.
std::optional<RestoreRecord> parseRestoreRecord(std::string_view text);

// ---- The mechanism ----

struct RestoreOutcome {
    bool recordFound = false;    // a stored record was there
    bool recordUnreadable = false;  // ...but it could not be read; it is dropped
    std::size_t putBack = 0;     // values and flags put back
    std::size_t leftAlone = 0;   // changed by someone else since the lock: kept as they are now
    std::size_t pending = 0;     // could not be put back yet; kept in the record
};

class LockRestore {
public:
    LockRestore(RawRegistryPort& registry, AccessibilityPort& accessibility, RestoreRecordPort& store)
        : registry_(registry), accessibility_(accessibility), store_(store) {}

    // Takes over a record that an earlier run left (it ended while locked) and
    // puts back what it remembers.
    RestoreOutcome restoreFromStore();

    // Remembers every value and flag that the lock is about to change, stores
    // that, and then switches them. A value already holding its lock setting,
    // or one that cannot be read, is not touched. Every value is read back
    // afterwards: the names of those that do not hold the lock's setting.
    std::vector<std::string> lock();

    // While locked: a value that no longer holds the lock's setting (a policy
    // refresh, another program) is remembered as it now is and set again.
    // The names of those that cannot be set. Between an unlock and the next
    // lock it does nothing: a logoff puts everything back while the cover is
    // still up, and nothing may be switched again behind it.
    std::vector<std::string> enforce();

    // Puts back what the lock changed, where the lock's own setting is still
    // there; a value someone else has changed since keeps their change.
    RestoreOutcome unlock();

    const RestoreRecord& record() const { return record_; }

private:
    RestoreOutcome putBack();
    void storeRecord();
    // Remembers the value as it is unless it is remembered already; false when
    // it cannot be (unreadable, too large) and so must not be switched.
    bool remember(std::size_t index, const RawRegistryRead& current);
    bool holdsLockSetting(std::size_t index);

    RawRegistryPort& registry_;
    AccessibilityPort& accessibility_;
    RestoreRecordPort& store_;
    RestoreRecord record_;
    bool holding_ = false;  // from a lock to the next unlock
};

}  // namespace fernshade
