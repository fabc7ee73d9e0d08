// What a lock switches in Windows is remembered first and put back exactly:
// at unlock, at the next start after a run that ended while locked, and never
// over a value that someone else has set since.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/start_mode.h"
#include "lockscreen/lock_restore.h"

namespace fernshade {
namespace {

using ::testing::ElementsAre;

constexpr std::uint32_t kRegSz = 1;

RawRegistryValue dword(std::uint32_t n) {
    return {kRegDword, {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                        static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)}};
}
RawRegistryValue text(const std::string& s) {
    RawRegistryValue v{kRegSz, std::vector<std::uint8_t>(s.begin(), s.end())};
    v.data.push_back(0);
    return v;
}

// Everything the mechanism does, in order, across the three ports.
using Journal = std::vector<std::string>;

class MemoryRegistry final : public RawRegistryPort {
public:
    explicit MemoryRegistry(Journal& journal) : journal_(journal) {}
    std::map<std::string, RawRegistryValue> values;  // by value name (the four names are unique)
    std::map<std::string, std::string> keyOf;        // the key each name was written under
    std::set<std::string> unreadable, unwritable;

    RawRegistryRead read(std::string_view, std::string_view name) override {
        const std::string key(name);
        if (unreadable.count(key)) return {RawReadStatus::Failed, {}};
        auto it = values.find(key);
        if (it == values.end()) return {RawReadStatus::Missing, {}};
        return {RawReadStatus::Present, it->second};
    }
    bool write(std::string_view keyPath, std::string_view name, const RawRegistryValue& value) override {
        if (unwritable.count(std::string(name))) return false;
        journal_.push_back("write " + std::string(name));
        keyOf[std::string(name)] = std::string(keyPath);
        values[std::string(name)] = value;
        return true;
    }
    bool remove(std::string_view, std::string_view name) override {
        if (unwritable.count(std::string(name))) return false;
        journal_.push_back("remove " + std::string(name));
        values.erase(std::string(name));
        return true;
    }

private:
    Journal& journal_;
};

class FakeAccessibility final : public AccessibilityPort {
public:
    explicit FakeAccessibility(Journal& journal) : journal_(journal) {}
    std::map<AccessibilityShortcut, std::uint32_t> flagsOf;

    std::optional<std::uint32_t> flags(AccessibilityShortcut s) override {
        auto it = flagsOf.find(s);
        if (it == flagsOf.end()) return std::nullopt;
        return it->second;
    }
    bool setFlags(AccessibilityShortcut s, std::uint32_t value) override {
        journal_.push_back(std::string("set ") + shortcutName(s) + " " + std::to_string(value));
        flagsOf[s] = value;
        return true;
    }

private:
    Journal& journal_;
};

class MemoryRecordStore final : public RestoreRecordPort {
public:
    explicit MemoryRecordStore(Journal& journal) : journal_(journal) {}
    std::optional<std::string> stored;

    std::optional<std::string> load() override { return stored; }
    bool save(std::string_view text) override {
        journal_.push_back("save record");
        stored = std::string(text);
        return true;
    }
    bool erase() override {
        journal_.push_back("erase record");
        stored.reset();
        return true;
    }

private:
    Journal& journal_;
};

// One user's computer: the registry, the accessibility flags and the record
// outlive any one run of the program.
struct Computer {
    Journal journal;
    MemoryRegistry registry{journal};
    FakeAccessibility accessibility{journal};
    MemoryRecordStore store{journal};
    LockRestore run() { return LockRestore(registry, accessibility, store); }
};

// Sticky Keys available with its shortcut on, as Windows ships it.
constexpr std::uint32_t kStickyDefault = 0x1FE;  // includes the shortcut and its confirmation
constexpr std::uint32_t kFilterDefault = 0x7E;
constexpr std::uint32_t kToggleDefault = 0x3E;
// High Contrast's and Mouse Keys' shortcuts (Left Alt + Left Shift + Print Screen / Num Lock) on.
constexpr std::uint32_t kHighContrastDefault = 0x7E;
constexpr std::uint32_t kMouseKeysDefault = 0x3E;

TEST(LockRestore, AnAdministratorsPolicyIsNeverUndone) {
    Computer pc;
    // The administrator denies Task Manager; logoff is explicitly allowed; the password
    // change value is of a type of its own; workstation lock is not set at all.
    pc.registry.values["DisableTaskMgr"] = dword(1);
    pc.registry.values["NoLogOff"] = dword(0);
    pc.registry.values["DisableChangePassword"] = text("1");
    const auto before = pc.registry.values;

    LockRestore program = pc.run();
    program.lock();
    // Remembered before anything is written; Task Manager already off is not touched.
    EXPECT_THAT(pc.journal, ElementsAre("save record", "write DisableLockWorkstation", "write DisableChangePassword",
                                        "write NoLogOff"));
    for (const char* name : {"DisableLockWorkstation", "DisableTaskMgr", "DisableChangePassword", "NoLogOff"})
        EXPECT_EQ(pc.registry.values.at(name), lockedPolicyValue()) << name;
    // Spelt out, not shared with the code: a value under the wrong key is a way around the cover.
    const std::string system = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    const std::string explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
    EXPECT_EQ(pc.registry.keyOf, (std::map<std::string, std::string>{{"DisableLockWorkstation", system},
                                                                      {"DisableChangePassword", system},
                                                                      {"NoLogOff", explorer}}));
    EXPECT_EQ(lockedPolicyValue(), dword(1)) << "REG_DWORD 1";

    pc.journal.clear();
    const RestoreOutcome outcome = program.unlock();
    EXPECT_EQ(pc.registry.values, before);
    EXPECT_THAT(pc.journal, ElementsAre("remove DisableLockWorkstation", "write DisableChangePassword",
                                        "write NoLogOff", "erase record"));
    EXPECT_EQ(outcome.putBack, 3u);
    EXPECT_EQ(outcome.pending, 0u);
    EXPECT_FALSE(pc.store.stored);
}

TEST(LockRestore, NothingToSwitchWritesNothingAtAll) {
    Computer pc;
    for (const LockPolicyValue& v : kLockPolicyValues) pc.registry.values[v.valueName] = dword(1);
    pc.accessibility.flagsOf[AccessibilityShortcut::StickyKeys] = 0x2;  // available, shortcut off
    LockRestore program = pc.run();
    program.lock();
    program.unlock();
    program.restoreFromStore();
    EXPECT_THAT(pc.journal, ElementsAre());
}

TEST(LockRestore, TheNextStartPutsBackWhatARunThatEndedWhileLockedChanged) {
    Computer pc;
    pc.registry.values["NoLogOff"] = dword(0);
    pc.accessibility.flagsOf = {{AccessibilityShortcut::StickyKeys, kStickyDefault},
                                {AccessibilityShortcut::FilterKeys, kFilterDefault},
                                {AccessibilityShortcut::ToggleKeys, kToggleDefault},
                                {AccessibilityShortcut::HighContrast, kHighContrastDefault},
                                {AccessibilityShortcut::MouseKeys, kMouseKeysDefault}};
    const auto registryBefore = pc.registry.values;
    const auto flagsBefore = pc.accessibility.flagsOf;
    {
        LockRestore crashed = pc.run();
        crashed.lock();  // and the process dies
    }
    ASSERT_TRUE(pc.store.stored);
    for (const auto& [feature, before] : flagsBefore) {
        EXPECT_EQ(pc.accessibility.flagsOf.at(feature), before & ~0xCu) << shortcutName(feature);
    }

    LockRestore next = pc.run();
    const RestoreOutcome outcome = next.restoreFromStore();
    EXPECT_TRUE(outcome.recordFound);
    EXPECT_EQ(outcome.putBack, 9u);
    EXPECT_EQ(pc.registry.values, registryBefore);
    EXPECT_EQ(pc.accessibility.flagsOf, flagsBefore);
    EXPECT_FALSE(pc.store.stored);

    // Once put back, a further start has nothing to do.
    pc.journal.clear();
    pc.run().restoreFromStore();
    EXPECT_THAT(pc.journal, ElementsAre());
}

TEST(LockRestore, OnlyTheShortcutBitsAreClearedAndAFeatureThatIsOnStaysOn) {
    Computer pc;
    constexpr std::uint32_t kStickyOn = kStickyDefault | 0x1;  // the user relies on Sticky Keys
    pc.accessibility.flagsOf = {{AccessibilityShortcut::StickyKeys, kStickyOn},
                                {AccessibilityShortcut::FilterKeys, 0x2},  // shortcut already off
                                {AccessibilityShortcut::ToggleKeys, kToggleDefault}};
    LockRestore program = pc.run();
    program.lock();
    EXPECT_EQ(pc.accessibility.flagsOf.at(AccessibilityShortcut::StickyKeys), kStickyOn & ~0xCu);
    EXPECT_EQ(pc.accessibility.flagsOf.at(AccessibilityShortcut::FilterKeys), 0x2u);
    EXPECT_EQ(pc.accessibility.flagsOf.at(AccessibilityShortcut::ToggleKeys), kToggleDefault & ~0xCu);
    EXPECT_EQ(std::count_if(pc.journal.begin(), pc.journal.end(),
                            [](const std::string& e) { return e.rfind("set FilterKeys", 0) == 0; }),
              0);
    program.unlock();
    EXPECT_EQ(pc.accessibility.flagsOf.at(AccessibilityShortcut::StickyKeys), kStickyOn);
    EXPECT_EQ(pc.accessibility.flagsOf.at(AccessibilityShortcut::ToggleKeys), kToggleDefault);
}

TEST(LockRestore, AValueSetBySomeoneElseWhileLockedKeepsTheirSetting) {
    Computer pc;
    pc.accessibility.flagsOf[AccessibilityShortcut::StickyKeys] = kStickyDefault;
    LockRestore program = pc.run();
    program.lock();
    pc.registry.values["DisableTaskMgr"] = dword(7);             // a policy arrives meanwhile
    pc.accessibility.flagsOf[AccessibilityShortcut::StickyKeys] = 0x3;  // the user changes it
    const RestoreOutcome outcome = program.unlock();
    EXPECT_EQ(outcome.leftAlone, 2u);
    EXPECT_EQ(pc.registry.values.at("DisableTaskMgr"), dword(7));
    EXPECT_EQ(pc.accessibility.flagsOf.at(AccessibilityShortcut::StickyKeys), 0x3u);
    EXPECT_EQ(pc.registry.values.count("NoLogOff"), 0u);
    EXPECT_FALSE(pc.store.stored);

    // After a logoff the session's flags come back from the profile by themselves: a start
    // that finds them so leaves them alone.
    pc.accessibility.flagsOf[AccessibilityShortcut::StickyKeys] = kStickyDefault;
    program.lock();
    LockRestore afterLogoff = pc.run();
    pc.accessibility.flagsOf[AccessibilityShortcut::StickyKeys] = kStickyDefault;
    EXPECT_EQ(afterLogoff.restoreFromStore().leftAlone, 1u);
    EXPECT_EQ(pc.accessibility.flagsOf.at(AccessibilityShortcut::StickyKeys), kStickyDefault);
}

TEST(LockRestore, WhatCannotBePutBackYetStaysRememberedForTheNextTry) {
    Computer pc;
    pc.registry.values["NoLogOff"] = dword(0);
    LockRestore program = pc.run();
    program.lock();
    pc.registry.unwritable = {"NoLogOff"};
    const RestoreOutcome outcome = program.unlock();
    EXPECT_EQ(outcome.pending, 1u);
    EXPECT_EQ(outcome.putBack, 3u);
    ASSERT_TRUE(pc.store.stored);
    EXPECT_NE(pc.store.stored->find("policy NoLogOff 4 00000000"), std::string::npos);

    // The next lock keeps the old memory of NoLogOff rather than taking its own 1 for the user's.
    pc.registry.unwritable.clear();
    program.lock();
    program.unlock();
    EXPECT_EQ(pc.registry.values.at("NoLogOff"), dword(0));
    EXPECT_FALSE(pc.store.stored);
}

TEST(LockRestore, AValueThatCannotBeReadIsNeverTouched) {
    Computer pc;
    pc.registry.unreadable = {"DisableTaskMgr"};
    LockRestore program = pc.run();
    program.lock();
    EXPECT_EQ(std::count(pc.journal.begin(), pc.journal.end(), "write DisableTaskMgr"), 0);
    EXPECT_EQ(pc.registry.values.size(), 3u);
    program.unlock();
    EXPECT_TRUE(pc.registry.values.empty());
}

// A managed computer where the user cannot write some of the values: the lock
// names them, so that the log can say which of Windows' ways stay open.
TEST(LockRestore, ValuesThatCannotBeSetAreNamed) {
    Computer pc;
    pc.registry.unwritable = {"DisableTaskMgr"};
    pc.registry.unreadable = {"NoLogOff"};
    LockRestore program = pc.run();
    EXPECT_THAT(program.lock(), ElementsAre("DisableTaskMgr", "NoLogOff"));
    EXPECT_THAT(program.enforce(), ElementsAre("DisableTaskMgr", "NoLogOff"));
    pc.registry.unwritable.clear();
    pc.registry.unreadable.clear();
    EXPECT_THAT(program.enforce(), ElementsAre()) << "set at the next check once it can be";
    EXPECT_EQ(pc.registry.values.at("DisableTaskMgr"), dword(1));
    // A write that Windows takes but does not keep counts as not set.
    Computer redirected;
    struct Forgetful final : RawRegistryPort {
        RawRegistryRead read(std::string_view, std::string_view) override { return {RawReadStatus::Missing, {}}; }
        bool write(std::string_view, std::string_view, const RawRegistryValue&) override { return true; }
        bool remove(std::string_view, std::string_view) override { return true; }
    } forgetful;
    LockRestore lost(forgetful, redirected.accessibility, redirected.store);
    EXPECT_EQ(lost.lock().size(), kLockPolicyValues.size());
}

// A policy refresh or another program sets a value back while the cover is up:
// the next check sets it again, and the unlock still puts back what the user had.
TEST(LockRestore, AValueChangedBehindTheLocksBackIsSetAgain) {
    Computer pc;
    pc.registry.values["NoLogOff"] = dword(0);
    pc.registry.values["DisableTaskMgr"] = dword(1);  // an administrator's, not ours
    const auto before = pc.registry.values;
    LockRestore program = pc.run();
    EXPECT_THAT(program.lock(), ElementsAre());
    EXPECT_THAT(program.enforce(), ElementsAre());
    pc.journal.clear();
    EXPECT_THAT(program.enforce(), ElementsAre()) << "nothing changed: nothing written";
    EXPECT_THAT(pc.journal, ElementsAre());

    pc.registry.values["NoLogOff"] = dword(0);
    pc.registry.values["DisableTaskMgr"] = dword(0);
    pc.registry.values.erase("DisableLockWorkstation");
    EXPECT_THAT(program.enforce(), ElementsAre());
    for (const LockPolicyValue& v : kLockPolicyValues) {
        EXPECT_EQ(pc.registry.values.at(v.valueName), lockedPolicyValue()) << v.valueName;
    }
    // What the refresh set for Task Manager is remembered, and survives a crash.
    ASSERT_TRUE(pc.store.stored);
    EXPECT_NE(pc.store.stored->find("policy DisableTaskMgr 4 00000000"), std::string::npos);

    program.unlock();
    auto expected = before;
    expected["DisableTaskMgr"] = dword(0);
    // After the unlock (a forced logoff makes one while the cover is still up)
    // the check switches nothing again.
    pc.journal.clear();
    EXPECT_THAT(program.enforce(), ElementsAre());
    EXPECT_THAT(pc.journal, ElementsAre());
    EXPECT_EQ(pc.registry.values, expected);
    EXPECT_FALSE(pc.store.stored);
}

TEST(LockRestoreRecord, RoundTripsEveryKindOfItem) {
    RestoreRecord record;
    record.policies = {{0, std::nullopt}, {1, dword(0)}, {2, RawRegistryValue{3, {}}}, {3, text("a b")}};
    record.shortcuts = {{AccessibilityShortcut::StickyKeys, 0xFFFFFFFFu},
                        {AccessibilityShortcut::ToggleKeys, 0},
                        {AccessibilityShortcut::HighContrast, 0x7E},
                        {AccessibilityShortcut::MouseKeys, 0x3E}};
    const std::string stored = formatRestoreRecord(record);
    EXPECT_EQ(parseRestoreRecord(stored), record);
    EXPECT_EQ(stored.rfind("fernshade lock restore 1\n", 0), 0u);
}

TEST(LockRestoreRecord, AnythingMalformedIsNotARecord) {
    const std::string head = "fernshade lock restore 1\n";
    const std::string big(2 * (kMaxRememberedValueBytes + 1), 'a');
    const std::vector<std::string> bad = {
        "",
        "fernshade lock restore 2\npolicy NoLogOff absent\n",
        head + "policy Shell absent\n",                 // not one of the four
        head + "policy NoLogOff 4 0100000\n",           // odd hex
        head + "policy NoLogOff 4 01zz0000\n",
        head + "policy NoLogOff -4 01000000\n",
        head + "policy NoLogOff 4294967296 01\n",
        head + "policy NoLogOff 4 " + big + "\n",
        head + "policy NoLogOff absent\npolicy NoLogOff absent\n",
        head + "policy NoLogOff  absent\n",
        head + "shortcut StickyKeys\n",
        head + "shortcut SerialKeys 1\n",
        head + "shortcut StickyKeys 0x10\n",
        head + "something else\n",
        std::string("fernshade lock restore 1\0\n", 26),
    };
    for (const std::string& text : bad) EXPECT_EQ(parseRestoreRecord(text), std::nullopt) << text;
    // Windows line ends and a missing last line end are still the record.
    EXPECT_TRUE(parseRestoreRecord("fernshade lock restore 1\r\npolicy NoLogOff absent\r\n"));
    EXPECT_TRUE(parseRestoreRecord("fernshade lock restore 1\npolicy NoLogOff absent"));
}

TEST(LockRestore, AnUnreadableStoredRecordWritesNothingAndIsDropped) {
    Computer pc;
    pc.registry.values["NoLogOff"] = dword(1);
    pc.store.stored = "fernshade lock restore 1\npolicy NoLogOff 4 zz\n";
    const RestoreOutcome outcome = pc.run().restoreFromStore();
    EXPECT_TRUE(outcome.recordUnreadable);
    EXPECT_THAT(pc.journal, ElementsAre("erase record"));
    EXPECT_EQ(pc.registry.values.at("NoLogOff"), dword(1));
}

TEST(StartMode, OnlyTheRestoreSwitchAloneRestoresAndEnds) {
    using Args = std::vector<std::string>;
    for (const Args& args : {Args{"/restore"}, Args{"-RESTORE"}, Args{"/Restore"}})
        EXPECT_EQ(startModeFor(args), StartMode::RestoreAndExit) << args[0];
    for (const Args& args : {Args{}, Args{"/restore", "x"}, Args{"restore"}, Args{"/restored"}, Args{"/restor"},
                             Args{""}, Args{"/restore "}})
        EXPECT_EQ(startModeFor(args), StartMode::Program) << args.size();
}

}  // namespace
}  // namespace fernshade
