// Group Policy over the user's settings: which value wins, what is ignored and
// said once in the security log, the user's own values kept apart from the
// values in use, and the settings window's and the tray switch's stores never
// writing a policy value.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/active_setting.h"
#include "settings/policy.h"
#include "settings/settings_dialog.h"
#include "settings/settings_record.h"
#include "tests/unit/temp_folder.h"

namespace fernshade {
namespace {

namespace fs = std::filesystem;
using C = SettingsControl;
using S = PolicyScope;

// The first field marks the data as a DWORD; otherType builds the same data under another registry
// type, which the reader counts as unusable.
constexpr PolicyRegistryValue dword(std::uint32_t data) { return {true, data}; }
constexpr PolicyRegistryValue otherType(std::uint32_t data) { return {false, data}; }

// The two keys as plain tables.
class FakePolicyKeys final : public PolicySourcePort {
public:
    // A missing entry reads as a value absent from that key, not as an unusable one.
    std::map<std::pair<S, std::string>, PolicyRegistryValue> values;
    std::optional<PolicyRegistryValue> readPolicyValue(PolicyScope scope, std::string_view name) override {
        const auto found = values.find({scope, std::string(name)});
        if (found == values.end()) return std::nullopt;
        return found->second;
    }
    void set(S scope, const std::string& name, PolicyRegistryValue value) { values[{scope, name}] = value; }
};

class RecordingLog final : public LogPort {
public:
    std::vector<std::string> lines;
    void writeLog(std::string_view event) override { lines.emplace_back(event); }
};

TEST(Policy, TheComputerWinsOverTheUserAndAnUnusableValueIsLeftOut) {
    struct Case {
        const char* what;
        std::optional<PolicyRegistryValue> computer;
        std::optional<PolicyRegistryValue> user;
        std::optional<std::int32_t> inForce;
        std::vector<S> problems;
    };
    // Each row gives both keys and what must be in force; problems lists the scopes whose value
    // was present but unusable, computer first. LockTimePhone's range is 0 to 10, so 11 and
    // 0xFFFFFFFF fall outside it.
    const Case cases[] = {
        {"neither key", std::nullopt, std::nullopt, std::nullopt, {}},
        {"the user's key alone", std::nullopt, dword(3), 3, {}},
        {"the computer's key alone", dword(8), std::nullopt, 8, {}},
        {"both: the computer's", dword(8), dword(3), 8, {}},
        {"both at the range's ends", dword(0), dword(10), 0, {}},
        {"computer out of range: the user's", dword(11), dword(3), 3, {S::Computer}},
        {"computer of another type: the user's", otherType(8), dword(3), 3, {S::Computer}},
        {"both unusable: none", dword(11), otherType(2), std::nullopt, {S::Computer, S::User}},
        {"a negative DWORD is out of range", dword(0xFFFFFFFFu), std::nullopt, std::nullopt, {S::Computer}},
        {"an unusable user value behind a usable computer one is still told", dword(2), dword(99), 2, {S::User}},
    };
    for (const Case& c : cases) {
        FakePolicyKeys keys;
        if (c.computer) keys.set(S::Computer, "LockTimePhone", *c.computer);
        if (c.user) keys.set(S::User, "LockTimePhone", *c.user);
        const PolicyReading reading = readPolicy(keys);
        // Nothing usable in either key leaves the value unset rather than falling back to a
        // number.
        EXPECT_EQ(reading.policy.value("LockTimePhone"), c.inForce) << c.what;
        std::vector<S> problems;
        for (const PolicyProblem& p : reading.problems) {
            EXPECT_EQ(p.name, "LockTimePhone") << c.what;
            problems.push_back(p.scope);
        }
        EXPECT_EQ(problems, c.problems) << c.what;
    }
}

TEST(Policy, EachValueHasItsRange) {
    struct Case {
        const char* name;
        std::uint32_t lowest;
        std::uint32_t highest;
    };
    const Case cases[] = {
        {"LockTimePhone", 0, 10}, {"UnlockTimePhone", 0, 10}, {"LockInactivityPhone", 0, 300},
        {"LogonSecurity", 0, 1},  {"LogonAttempts", 1, 9},    {"DefaultLogoff", 0, 1},
        {"Access", 0, 1},         {"NoExit", 0, 1},           {"NoInactivate", 0, 1},
    };
    // Ties this table to the program's: a value added to policyValues without a row here fails.
    ASSERT_EQ(policyValues().size(), std::size(cases));
    for (const Case& c : cases) {
        // Unsigned arithmetic: for a lowest of 0 the value below it wraps to 0xFFFFFFFF, which
        // must still be refused; for LogonAttempts it is 0.
        for (const auto& [data, usable] : std::vector<std::pair<std::uint32_t, bool>>{
                 {c.lowest, true}, {c.highest, true}, {c.highest + 1, false}, {c.lowest - 1, false}}) {
            FakePolicyKeys keys;
            keys.set(S::Computer, c.name, dword(data));
            const PolicyReading reading = readPolicy(keys);
            EXPECT_EQ(reading.policy.value(c.name).has_value(), usable) << c.name << " = " << data;
            // Each refused value is reported once, for the computer's key where it was set.
            EXPECT_EQ(reading.problems.size(), usable ? 0u : 1u) << c.name << " = " << data;
        }
    }
}

TEST(Policy, NoExitAndNoInactivateSetNoSetting) {
    FakePolicyKeys keys;
    keys.set(S::User, "NoExit", dword(1));
    keys.set(S::Computer, "NoInactivate", dword(0));
    keys.set(S::User, "NoInactivate", dword(1));  // the computer's 0 wins
    const Policy policy = readPolicy(keys).policy;
    EXPECT_TRUE(policy.noExit());
    EXPECT_FALSE(policy.noInactivate());
    EXPECT_FALSE(policy.anySetting()) << "no control of the settings window is set by these";
    EXPECT_FALSE(Policy{}.noExit());
}

// setPolicy puts the policy's values into the settings in use and keeps the user's own aside;
// userSettings gives the settings back with the user's own values in the managed places.
TEST(PolicyOverlay, TheUserKeepsTheirValuesAndGetsThemBackWhenThePolicyGoes) {
    FakePolicyKeys keys;
    Settings inUse;
    inUse.LockTimePhone = 7;
    inUse.Access = 0;
    inUse.LogonAttempts = 4;
    PolicyOverlay overlay;

    keys.set(S::Computer, "LockTimePhone", dword(2));
    // Taken from the user's key, since the computer's key has no Access.
    keys.set(S::User, "Access", dword(1));
    overlay.setPolicy(inUse, readPolicy(keys).policy);
    EXPECT_EQ(inUse.LockTimePhone, 2);
    EXPECT_EQ(inUse.Access, 1);
    EXPECT_EQ(inUse.LogonAttempts, 4) << "not set by the policy";
    Settings user = overlay.userSettings(inUse);
    EXPECT_EQ(user.LockTimePhone, 7);
    EXPECT_EQ(user.Access, 0);

    // The user changes what the policy leaves them, and tries what it sets.
    inUse.LogonAttempts = 6;
    inUse.LockTimePhone = 9;
    // reimpose puts the policy's value back over a change to a managed setting, and the attempted
    // 9 does not become the user's own value; the change to the unmanaged LogonAttempts stays.
    overlay.reimpose(inUse);
    EXPECT_EQ(inUse.LockTimePhone, 2);
    user = overlay.userSettings(inUse);
    EXPECT_EQ(user.LockTimePhone, 7) << "the user's own value is not changed through a managed setting";
    EXPECT_EQ(user.LogonAttempts, 6);

    // Another value of the policy: the user's value stays aside.
    keys.set(S::Computer, "LockTimePhone", dword(5));
    // A second setPolicy keeps the user's 7 aside, not the 2 of the previous policy that was in
    // use.
    overlay.setPolicy(inUse, readPolicy(keys).policy);
    EXPECT_EQ(inUse.LockTimePhone, 5);
    EXPECT_EQ(overlay.userSettings(inUse).LockTimePhone, 7);

    keys.values.clear();
    // With no policy left, every managed setting gets the user's value back and the unmanaged 6
    // stays.
    overlay.setPolicy(inUse, readPolicy(keys).policy);
    EXPECT_EQ(inUse.LockTimePhone, 7);
    EXPECT_EQ(inUse.Access, 0);
    EXPECT_EQ(inUse.LogonAttempts, 6);
}

TEST(SettingsPolicy, AnUnusableValueIsToldOnceUntilItChanges) {
    FakePolicyKeys keys;
    RecordingLog log;
    // refresh reads both keys, puts the result in force on the settings passed in, and returns
    // whether any setting in use changed.
    SettingsPolicy policy(keys, log);
    Settings inUse;

    // 0 is below LogonAttempts' range of 1 to 9, and NoExit's value is of another type: both are
    // unusable, each logged under the hive it was read from.
    keys.set(S::Computer, "LogonAttempts", dword(0));
    keys.set(S::User, "NoExit", otherType(1));
    EXPECT_FALSE(policy.refresh(inUse)) << "nothing usable: nothing in force changed";
    const std::vector<std::string> told = {
        "POLICY VALUE IGNORED: HKLM\\SOFTWARE\\Policies\\Fernshade\\LogonAttempts",
        "POLICY VALUE IGNORED: HKCU\\SOFTWARE\\Policies\\Fernshade\\NoExit",
    };
    EXPECT_EQ(log.lines, told);
    // Left at the value a default Settings holds, which is the user's own.
    EXPECT_EQ(inUse.LogonAttempts, 3);
    EXPECT_FALSE(policy.policy().noExit());

    policy.refresh(inUse);
    EXPECT_EQ(log.lines.size(), 2u) << "told once, not at every refresh";

    keys.set(S::Computer, "LogonAttempts", dword(5));
    // 5 is usable, so the setting in use changes and refresh returns true.
    EXPECT_TRUE(policy.refresh(inUse));
    EXPECT_EQ(inUse.LogonAttempts, 5);
    // 10 is above the range: the value is dropped and the user's 3 returns; because it was usable
    // in between, it is logged again.
    keys.set(S::Computer, "LogonAttempts", dword(10));
    EXPECT_TRUE(policy.refresh(inUse));
    EXPECT_EQ(inUse.LogonAttempts, 3) << "the user's own value again";
    ASSERT_EQ(log.lines.size(), 3u) << "unusable again after it was usable: told again";
    EXPECT_EQ(log.lines[2], told[0]);
}

// The settings window's view as a table of what was last put into each control.
class PolicyView final : public SettingsView {
public:
    void setSliderPosition(SettingsControl slider, std::int32_t position) override { sliders[slider] = position; }
    void selectListEntry(SettingsControl list, int index) override {
        // A list selection is stored as its 1-based index in text, and a negative index as empty.
        texts[list] = index < 0 ? "" : std::to_string(index + 1);
    }
    void setText(SettingsControl control, const std::string& text) override { texts[control] = text; }
    // operator[] makes a control that was never set read as empty.
    std::string text(SettingsControl control) override { return texts[control]; }
    void setCheckValue(SettingsControl checkBox, std::int32_t value) override { checks[checkBox] = value; }
    void selectOption(SettingsControl) override {}
    void setEnabled(SettingsControl control, bool enabled) override { this->enabled[control] = enabled; }

    std::map<SettingsControl, std::int32_t> sliders;
    std::map<SettingsControl, std::string> texts;
    std::map<SettingsControl, std::int32_t> checks;
    std::map<SettingsControl, bool> enabled;
};

// user_ holds values apart from every policy value the tests set, so a stored or shown value tells
// which one it came from; inUse_ starts as a copy of it.
class PolicyStores : public ::testing::Test {
protected:
    PolicyStores() {
        // The data folder must exist before applySettings or saveActive can write the settings
        // record.
        fs::create_directories(stdPath(folder_.docFolder()));
        user_.LockTimePhone = 7;
        user_.UnlockTimePhone = 1;
        user_.LockInactivityPhone = 25;
        user_.LogonSecurity = 0;
        user_.LogonAttempts = 4;
        user_.DefaultLogoff = 0;
        user_.Access = 0;
        inUse_ = user_;
    }
    SettingsRecord storedRecord() {
        SettingsRecord record{};
        EXPECT_TRUE(readSettingsRecord(folder_.settingsPath(), record));
        return record;
    }
    // Replaces the whole policy with computer values and refreshes, so a call with an empty list
    // removes it.
    void setPolicy(std::initializer_list<std::pair<const char*, std::uint32_t>> values) {
        keys_.values.clear();
        for (const auto& [name, data] : values) keys_.set(S::Computer, name, dword(data));
        policy_.refresh(inUse_);
    }

    TempFolder temp_{"policy"};
    DataFolder folder_{temp_.path()};
    Settings user_;
    Settings inUse_;
    FakePolicyKeys keys_;
    RecordingLog log_;
    // Declared after keys_ and log_, which it is built from; members are initialized in
    // declaration order, so both exist first.
    SettingsPolicy policy_{keys_, log_};
};

TEST_F(PolicyStores, TheSettingsWindowGreysWhatPolicySetsAndSaysSoOnThatPage) {
    PolicyView view;
    SettingsDialogModel model(inUse_, view);
    model.setPolicy(&policy_.overlay());
    // Controls of the phone page and of the security page, checked together against each case's
    // greyed list.
    const C phoneControls[] = {C::slLock, C::slUnlock, C::cmbInactivityPhone};
    const C securityControls[] = {C::chLogonSecurity, C::cmbLogonSecurity, C::chDefaultLogoff, C::chPasswordAccess};
    struct Case {
        std::vector<std::pair<const char*, std::uint32_t>> policy;
        std::vector<C> greyed;
        bool phoneNotice;
        bool securityNotice;
    };
    // Each case replaces the whole policy. NoExit and NoInactivate set no setting, so they grey
    // nothing and show no notice.
    const std::vector<Case> cases = {
        {{}, {}, false, false},
        {{{"LockTimePhone", 2}}, {C::slLock}, true, false},
        {{{"UnlockTimePhone", 3}, {"LockInactivityPhone", 40}}, {C::slUnlock, C::cmbInactivityPhone}, true, false},
        {{{"LogonSecurity", 1}, {"LogonAttempts", 2}}, {C::chLogonSecurity, C::cmbLogonSecurity}, false, true},
        {{{"DefaultLogoff", 1}, {"Access", 1}}, {C::chDefaultLogoff, C::chPasswordAccess}, false, true},
        {{{"NoExit", 1}, {"NoInactivate", 1}}, {}, false, false},
        {{}, {}, false, false},  // a removed policy gives every control back
    };
    for (const Case& c : cases) {
        keys_.values.clear();
        for (const auto& [name, data] : c.policy) keys_.set(S::Computer, name, dword(data));
        policy_.refresh(inUse_);
        // Activated again after each refresh, so the view's enabled states and notices are set for
        // the new policy.
        model.activate(1, true);
        for (const C control : phoneControls) {
            const bool greyed = std::find(c.greyed.begin(), c.greyed.end(), control) != c.greyed.end();
            // An entry never set reads as false, so a control the model never enabled counts as
            // greyed.
            EXPECT_EQ(view.enabled[control], !greyed) << static_cast<int>(control);
        }
        for (const C control : securityControls) {
            const bool greyed = std::find(c.greyed.begin(), c.greyed.end(), control) != c.greyed.end();
            EXPECT_EQ(view.enabled[control], !greyed) << static_cast<int>(control);
        }
        EXPECT_EQ(view.texts[C::lblPolicyPhone], c.phoneNotice ? kManagedSettingsNotice : "");
        EXPECT_EQ(view.texts[C::lblPolicySecurity], c.securityNotice ? kManagedSettingsNotice : "");
    }
}

TEST_F(PolicyStores, TheWindowShowsThePolicysValueAndItsApplyStoresTheUsersOwn) {
    setPolicy({{"LockTimePhone", 2}, {"LogonAttempts", 8}, {"Access", 1}});
    PolicyView view;
    SettingsDialogModel model(inUse_, view);
    model.setPolicy(&policy_.overlay());
    model.activate(1, true);
    EXPECT_EQ(view.sliders[C::slLock], 2);
    // The combo box's text arrives through setText with a leading space; selectListEntry would
    // have stored "8".
    EXPECT_EQ(view.texts[C::cmbLogonSecurity], " 8");
    EXPECT_EQ(view.checks[C::chPasswordAccess], 1);

    model.sliderChanged(C::slUnlock, 6);  // a setting the policy leaves to the user
    // Apply keeps the policy's values in use but writes the user's own values to the record; only
    // UnlockTimePhone, which the policy leaves free, takes the window's 6 in both.
    ASSERT_TRUE(model.applySettings(folder_).saved());
    EXPECT_EQ(inUse_.LockTimePhone, 2);
    EXPECT_EQ(inUse_.LogonAttempts, 8);
    EXPECT_EQ(inUse_.Access, 1);
    EXPECT_EQ(inUse_.UnlockTimePhone, 6);
    SettingsRecord record = storedRecord();
    EXPECT_EQ(record.LockTimePhone, 7);
    EXPECT_EQ(record.LogonAttempts, 4);
    EXPECT_EQ(record.Access, 0);
    EXPECT_EQ(record.UnlockTimePhone, 6);

    // A policy that comes while the window is open still wins at its apply.
    model.activate(1, true);
    setPolicy({{"LockTimePhone", 2}, {"LogonAttempts", 8}, {"Access", 1}, {"UnlockTimePhone", 0}});
    ASSERT_TRUE(model.applySettings(folder_).saved());
    // The window's 6 stays the user's stored value, while the policy's 0 is what is in use.
    EXPECT_EQ(inUse_.UnlockTimePhone, 0);
    EXPECT_EQ(storedRecord().UnlockTimePhone, 6);

    // The policy removed: the user's own values are in use again.
    setPolicy({});
    // The user's own values come back, including the 6 stored by the applies above.
    EXPECT_EQ(inUse_.LockTimePhone, 7);
    EXPECT_EQ(inUse_.LogonAttempts, 4);
    EXPECT_EQ(inUse_.Access, 0);
    EXPECT_EQ(inUse_.UnlockTimePhone, 6);
}

TEST_F(PolicyStores, SwitchingProtectionStoresTheUsersOwnValues) {
    setPolicy({{"LockTimePhone", 2}, {"DefaultLogoff", 1}});
    ActiveSettingStore store(inUse_, folder_, [] {});
    store.setPolicy(&policy_.overlay());
    // Saving the switched state writes the user's own values, not the policy's 2 and 1, alongside
    // Active 0.
    store.saveActive(0);
    const SettingsRecord record = storedRecord();
    EXPECT_EQ(record.Active, 0);
    EXPECT_EQ(record.LockTimePhone, 7);
    EXPECT_EQ(record.DefaultLogoff, 0);
    EXPECT_EQ(inUse_.LockTimePhone, 2) << "the policy's value stays in use";
    EXPECT_EQ(inUse_.Active, 0);
}

}  // namespace
}  // namespace fernshade
