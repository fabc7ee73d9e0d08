/*
 * Remembers what the lock changes in four registry policy values and in the accessibility
 * shortcuts' hotkey flags, so it can be put back on unlock, or from the stored record after a lock
 * that was not undone. lock() reads each value and shortcut, records the ones it will change,
 * saves that record to the store before any write, then writes and reports which policies do not
 * hold. enforce() rewrites values that drifted while holding; unlock() and restoreFromStore() go
 * through putBack(), which restores only entries that still hold what the lock wrote. The record
 * travels as line-based text whose parser rejects the whole text on any bad line.
 */
#include "lockscreen/lock_restore.h"

#include <algorithm>
#include <charconv>

#include "platform/hex_text.h"

namespace fernshade {

namespace {

constexpr const char* kSystemPolicies = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr const char* kExplorerPolicies = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";

// Must be the first line exactly, a trailing carriage return aside; text without it is unreadable.
constexpr std::string_view kRecordHeader = "fernshade lock restore 1";

// The flags words of the three features; the values are Windows' own.
constexpr std::uint32_t kStickyHotkeyActive = 0x00000004;
constexpr std::uint32_t kStickyConfirmHotkey = 0x00000008;
constexpr std::uint32_t kFilterHotkeyActive = 0x00000004;
constexpr std::uint32_t kFilterConfirmHotkey = 0x00000008;
constexpr std::uint32_t kToggleHotkeyActive = 0x00000004;
constexpr std::uint32_t kToggleConfirmHotkey = 0x00000008;
constexpr std::uint32_t kHighContrastHotkeyActive = 0x00000004;
constexpr std::uint32_t kHighContrastConfirmHotkey = 0x00000008;
constexpr std::uint32_t kMouseKeysHotkeyActive = 0x00000004;
constexpr std::uint32_t kMouseKeysConfirmHotkey = 0x00000008;

// The order lock() visits the shortcuts in and shortcutByName searches them.
constexpr std::array<AccessibilityShortcut, 5> kShortcuts{
    AccessibilityShortcut::StickyKeys, AccessibilityShortcut::FilterKeys, AccessibilityShortcut::ToggleKeys,
    AccessibilityShortcut::HighContrast, AccessibilityShortcut::MouseKeys};

// The remembered flags with both hotkey bits cleared: before 0x6 gives 0x6 & ~0xC = 0x2. putBack
// restores only while the current flags still equal this.
std::uint32_t lockedFlags(const RememberedShortcut& item) { return item.before & ~shortcutBits(item.shortcut); }

// At most one entry per policy index and per shortcut: the parser rejects a repeat, and merging
// and remembering skip one already there.
bool hasPolicy(const RestoreRecord& record, std::size_t index) {
    return std::any_of(record.policies.begin(), record.policies.end(),
                       [&](const RememberedPolicy& p) { return p.index == index; });
}

bool hasShortcut(const RestoreRecord& record, AccessibilityShortcut shortcut) {
    return std::any_of(record.shortcuts.begin(), record.shortcuts.end(),
                       [&](const RememberedShortcut& s) { return s.shortcut == shortcut; });
}

// ---- Text form ----

std::string hex(const std::vector<std::uint8_t>& bytes) {
    // An empty value is written as "-" so a policy line always has four words; parseHex below
    // turns it back into empty data.
    if (bytes.empty()) return "-";
    std::string text;
    text.reserve(bytes.size() * 2);
    appendHex(text, bytes);
    return text;
}

std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text) {
    if (text == "-") return std::vector<std::uint8_t>{};
    // Any other text goes to the three-argument parser, bounded by kMaxRememberedValueBytes.
    return fernshade::parseHex(text, 1, kMaxRememberedValueBytes);
}

// Plain decimal digits only: no sign, no blanks, within 32 bits.
std::optional<std::uint32_t> parseNumber(std::string_view text) {
    // Ten digits is the most a 32-bit value has; from_chars still rejects 4294967296 as out of
    // range, and takes no sign or blanks.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters leave end short, so "12a" fails.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits at every single space: two spaces give an empty word and a trailing space an extra one,
// so "policy DisableTaskMgr absent " has four words and fails, its type "absent" not being a
// number. An empty line gives one empty word.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t end = line.find(' ', start);
        parts.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// Records hold the table position, not the name; an unknown name yields nothing.
std::optional<std::size_t> policyIndex(std::string_view name) {
    for (std::size_t i = 0; i < kLockPolicyValues.size(); ++i) {
        if (name == kLockPolicyValues[i].valueName) return i;
    }
    return std::nullopt;
}

std::optional<AccessibilityShortcut> shortcutByName(std::string_view name) {
    for (AccessibilityShortcut s : kShortcuts) {
        if (name == shortcutName(s)) return s;
    }
    return std::nullopt;
}

// Three shapes are accepted: "policy NAME absent", "policy NAME TYPE HEX" and "shortcut NAME
// FLAGS". Anything else, an unknown name, or a second line for an entry already parsed returns
// false, which makes the whole record unreadable.
bool parseLine(std::string_view line, RestoreRecord& record) {
    const std::vector<std::string_view> parts = words(line);
    if (parts.size() == 3 && parts[0] == "policy" && parts[2] == "absent") {
        const std::optional<std::size_t> index = policyIndex(parts[1]);
        if (!index || hasPolicy(record, *index)) return false;
        record.policies.push_back({*index, std::nullopt});
        return true;
    }
    if (parts.size() == 4 && parts[0] == "policy") {
        const std::optional<std::size_t> index = policyIndex(parts[1]);
        const std::optional<std::uint32_t> type = parseNumber(parts[2]);
        std::optional<std::vector<std::uint8_t>> data = parseHex(parts[3]);
        if (!index || !type || !data || hasPolicy(record, *index)) return false;
        record.policies.push_back({*index, RawRegistryValue{*type, std::move(*data)}});
        return true;
    }
    if (parts.size() == 3 && parts[0] == "shortcut") {
        const std::optional<AccessibilityShortcut> shortcut = shortcutByName(parts[1]);
        const std::optional<std::uint32_t> flags = parseNumber(parts[2]);
        if (!shortcut || !flags || hasShortcut(record, *shortcut)) return false;
        record.shortcuts.push_back({*shortcut, *flags});
        return true;
    }
    return false;
}

}  // namespace

// A policy's position here is its index in RememberedPolicy and the order records are sorted and
// written in.
const std::array<LockPolicyValue, 4> kLockPolicyValues{{
    {kSystemPolicies, "DisableLockWorkstation"},
    {kSystemPolicies, "DisableTaskMgr"},
    {kSystemPolicies, "DisableChangePassword"},
    {kExplorerPolicies, "NoLogOff"},
}};

// The lock's value: type kRegDword with the bytes of 1 in little-endian order; a value counts as
// locked only when type and bytes both match.
RawRegistryValue lockedPolicyValue() { return RawRegistryValue{kRegDword, {1, 0, 0, 0}}; }

std::uint32_t shortcutBits(AccessibilityShortcut shortcut) {
    switch (shortcut) {
    case AccessibilityShortcut::StickyKeys: return kStickyHotkeyActive | kStickyConfirmHotkey;
    case AccessibilityShortcut::FilterKeys: return kFilterHotkeyActive | kFilterConfirmHotkey;
    case AccessibilityShortcut::ToggleKeys: return kToggleHotkeyActive | kToggleConfirmHotkey;
    case AccessibilityShortcut::HighContrast: return kHighContrastHotkeyActive | kHighContrastConfirmHotkey;
    case AccessibilityShortcut::MouseKeys: return kMouseKeysHotkeyActive | kMouseKeysConfirmHotkey;
    }
    // Only for a value outside the enumeration: no bits, so lock() never remembers it.
    return 0;
}

const char* shortcutName(AccessibilityShortcut shortcut) {
    switch (shortcut) {
    case AccessibilityShortcut::StickyKeys: return "StickyKeys";
    case AccessibilityShortcut::FilterKeys: return "FilterKeys";
    case AccessibilityShortcut::ToggleKeys: return "ToggleKeys";
    case AccessibilityShortcut::HighContrast: return "HighContrast";
    case AccessibilityShortcut::MouseKeys: return "MouseKeys";
    }
    return "";
}

// Policies first, then shortcuts, one line each: a policy's type in decimal and its data as hex or
// "-", or "absent" for a value that was missing; a shortcut's flags in decimal.
std::string formatRestoreRecord(const RestoreRecord& record) {
    std::string text(kRecordHeader);
    text += '\n';
    for (const RememberedPolicy& p : record.policies) {
        text += "policy ";
        text += kLockPolicyValues[p.index].valueName;
        if (p.before) {
            text += ' ' + std::to_string(p.before->type) + ' ' + hex(p.before->data);
        } else {
            text += " absent";
        }
        text += '\n';
    }
    for (const RememberedShortcut& s : record.shortcuts) {
        text += "shortcut ";
        text += shortcutName(s.shortcut);
        text += ' ' + std::to_string(s.before) + '\n';
    }
    return text;
}

std::optional<RestoreRecord> parseRestoreRecord(std::string_view text) {
    // Too long a text is refused before any scanning.
    if (text.size() > kMaxRestoreRecordText) return std::nullopt;
    RestoreRecord record;
    bool header = true;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Lines end at '\n'; a carriage return before it is dropped, so text with CRLF line ends
        // reads the same.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (header) {
            if (line != kRecordHeader) return std::nullopt;
            header = false;
            continue;
        }
        // Blank lines after the header are skipped; the last line needs no newline.
        if (line.empty()) continue;
        if (!parseLine(line, record)) return std::nullopt;
    }
    // Still true when the text is empty: no header, no record.
    if (header) return std::nullopt;
    // Sorted by index as remember() keeps record_, whatever order the lines came in.
    std::sort(record.policies.begin(), record.policies.end(),
              [](const RememberedPolicy& a, const RememberedPolicy& b) { return a.index < b.index; });
    return record;
}

// With no stored text the outcome says nothing was found. Stored entries join record_ only where
// this run has none for the same policy or shortcut, so what this run remembered stands; then
// putBack runs and the store is rewritten with what remains pending, or erased when nothing does.
RestoreOutcome LockRestore::restoreFromStore() {
    RestoreOutcome outcome;
    const std::optional<std::string> stored = store_.load();
    if (!stored) return outcome;
    outcome.recordFound = true;
    const std::optional<RestoreRecord> parsed = parseRestoreRecord(*stored);
    if (!parsed) {
        // What it meant cannot be known: nothing is written on its word.
        outcome.recordUnreadable = true;
        // The unreadable text is erased only when this run holds nothing of its own; otherwise it
        // stays until storeRecord next overwrites it.
        if (record_.empty()) store_.erase();
        return outcome;
    }
    for (const RememberedPolicy& p : parsed->policies) {
        if (!hasPolicy(record_, p.index)) record_.policies.push_back(p);
    }
    for (const RememberedShortcut& s : parsed->shortcuts) {
        if (!hasShortcut(record_, s.shortcut)) record_.shortcuts.push_back(s);
    }
    RestoreOutcome restored = putBack();
    // putBack's outcome starts fresh, so the finding is set again.
    restored.recordFound = true;
    storeRecord();
    return restored;
}

// True when the policy is in record_ afterwards, so lock() may write it; false on a failed read or
// a value longer than kMaxRememberedValueBytes, and the policy is then left unwritten. A missing
// value is remembered as nullopt, which putBack turns into a removal.
bool LockRestore::remember(std::size_t index, const RawRegistryRead& current) {
    // Still remembered from a lock that could not be undone: that memory holds.
    if (hasPolicy(record_, index)) return true;
    if (current.status == RawReadStatus::Failed) return false;
    if (current.status == RawReadStatus::Present) {
        if (current.value.data.size() > kMaxRememberedValueBytes) return false;
        record_.policies.push_back({index, current.value});
    } else {
        record_.policies.push_back({index, std::nullopt});
    }
    std::sort(record_.policies.begin(), record_.policies.end(),
              [](const RememberedPolicy& a, const RememberedPolicy& b) { return a.index < b.index; });
    return true;
}

bool LockRestore::holdsLockSetting(std::size_t index) {
    const RawRegistryRead current = registry_.read(kLockPolicyValues[index].keyPath, kLockPolicyValues[index].valueName);
    return current.status == RawReadStatus::Present && current.value == lockedPolicyValue();
}

std::vector<std::string> LockRestore::lock() {
    // Set first so enforce() acts from here on.
    holding_ = true;
    std::vector<bool> toWrite(kLockPolicyValues.size(), false);
    for (std::size_t i = 0; i < kLockPolicyValues.size(); ++i) {
        const RawRegistryRead current = registry_.read(kLockPolicyValues[i].keyPath, kLockPolicyValues[i].valueName);
        // A value already locked but not remembered is neither recorded nor written, so unlock
        // leaves it set; one remembered from an earlier lock is written again.
        if (current.status == RawReadStatus::Present && current.value == lockedPolicyValue() &&
            !hasPolicy(record_, i)) {
            continue;  // already set, by an administrator's policy perhaps: not ours to put back
        }
        toWrite[i] = remember(i, current);
    }
    for (AccessibilityShortcut s : kShortcuts) {
        if (hasShortcut(record_, s)) continue;
        const std::optional<std::uint32_t> flags = accessibility_.flags(s);
        // A shortcut whose flags cannot be read, or with neither hotkey bit set, is neither
        // remembered nor changed.
        if (!flags || (*flags & shortcutBits(s)) == 0) continue;
        record_.shortcuts.push_back({s, *flags});
    }

    // Remembered first: whatever happens from here on, the record can undo it.
    if (!record_.empty()) storeRecord();
    for (std::size_t i = 0; i < kLockPolicyValues.size(); ++i) {
        if (toWrite[i]) registry_.write(kLockPolicyValues[i].keyPath, kLockPolicyValues[i].valueName, lockedPolicyValue());
    }
    // Every remembered shortcut is set, including ones merged in from the store.
    for (const RememberedShortcut& s : record_.shortcuts) accessibility_.setFlags(s.shortcut, lockedFlags(s));

    std::vector<std::string> notSet;
    for (std::size_t i = 0; i < kLockPolicyValues.size(); ++i) {
        // Names each policy that does not hold the lock value after the writes, such as one whose
        // read failed, one too large to remember, or one whose write did not take; empty when all
        // four hold.
        if (!holdsLockSetting(i)) notSet.emplace_back(kLockPolicyValues[i].valueName);
    }
    return notSet;
}

std::vector<std::string> LockRestore::enforce() {
    std::vector<std::string> notSet;
    // Acts only while holding_ is set, which lock() sets and unlock() clears.
    if (!holding_) return notSet;
    for (std::size_t i = 0; i < kLockPolicyValues.size(); ++i) {
        const LockPolicyValue& where = kLockPolicyValues[i];
        const RawRegistryRead current = registry_.read(where.keyPath, where.valueName);
        if (current.status == RawReadStatus::Present && current.value == lockedPolicyValue()) continue;
        // An entry already remembered keeps its first value, as remember() returns at once; a new
        // one, such as a value lock() skipped as already locked, records what is there now and is
        // stored before the write, as in lock().
        const bool known = hasPolicy(record_, i);
        if (!remember(i, current)) {
            notSet.emplace_back(where.valueName);
            continue;
        }
        if (!known) storeRecord();
        registry_.write(where.keyPath, where.valueName, lockedPolicyValue());
        if (!holdsLockSetting(i)) notSet.emplace_back(where.valueName);
    }
    return notSet;
}

RestoreOutcome LockRestore::unlock() {
    // Cleared first so enforce() stops rewriting.
    holding_ = false;
    const bool hadRecord = !record_.empty();
    RestoreOutcome outcome = putBack();
    // Rewritten only when there was something: storeRecord erases the store if putBack cleared it
    // all, and keeps the pending entries otherwise.
    if (hadRecord) storeRecord();
    return outcome;
}

// Each entry ends one of three ways: its value cannot be read or the restoring write or removal
// fails, and it stays pending; it no longer holds what the lock wrote, and it is counted as left
// alone and dropped; or it is put back. record_ keeps only the pending entries, so a later putBack
// retries just those.
RestoreOutcome LockRestore::putBack() {
    RestoreOutcome outcome;
    RestoreRecord pending;
    for (const RememberedPolicy& p : record_.policies) {
        const LockPolicyValue& where = kLockPolicyValues[p.index];
        const RawRegistryRead current = registry_.read(where.keyPath, where.valueName);
        if (current.status == RawReadStatus::Failed) {
            pending.policies.push_back(p);
            continue;
        }
        if (current.status != RawReadStatus::Present || !(current.value == lockedPolicyValue())) {
            ++outcome.leftAlone;  // someone has set it since: theirs stands
            continue;
        }
        const bool done = p.before ? registry_.write(where.keyPath, where.valueName, *p.before)
                                   : registry_.remove(where.keyPath, where.valueName);
        if (done) {
            ++outcome.putBack;
        } else {
            pending.policies.push_back(p);
        }
    }
    for (const RememberedShortcut& s : record_.shortcuts) {
        const std::optional<std::uint32_t> current = accessibility_.flags(s.shortcut);
        if (!current) {
            pending.shortcuts.push_back(s);
            continue;
        }
        // Restored only while the flags are exactly what lock() set: remembered 0x6, locked 0x2,
        // found 0x3 means someone changed them, so they are left alone.
        if (*current != lockedFlags(s)) {
            ++outcome.leftAlone;
            continue;
        }
        if (accessibility_.setFlags(s.shortcut, s.before)) {
            ++outcome.putBack;
        } else {
            pending.shortcuts.push_back(s);
        }
    }
    outcome.pending = pending.policies.size() + pending.shortcuts.size();
    record_ = std::move(pending);
    return outcome;
}

void LockRestore::storeRecord() {
    // An empty record erases the store, so a later restoreFromStore finds nothing to put back.
    if (record_.empty()) {
        store_.erase();
    } else {
        store_.save(formatRestoreRecord(record_));
    }
}

}  // namespace fernshade
