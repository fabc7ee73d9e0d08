// Group Policy over the user's settings. An administrator sets values under
// SOFTWARE\Policies\Fernshade of the computer (HKLM) or the user (HKCU); a
// value of the computer wins over the user's key, and either wins over the
// user's own setting. The user's own values are kept aside, so that saving
// never stores a policy value and a removed policy gives the user's value back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_ports.h"
#include "settings/settings.h"

namespace fernshade {

inline constexpr char kPolicyKeyPath[] = "SOFTWARE\\Policies\\Fernshade";
// The security log's line for a value that is set but cannot be used; the
// value's full name follows.
inline constexpr char kPolicyValueIgnoredPrefix[] = "POLICY VALUE IGNORED: ";
inline constexpr char kManagedSettingsNotice[] = "Some settings are managed by your organization.";

enum class PolicyScope { Computer, User };

// One value an administrator may set: a REG_DWORD within [minValue, maxValue].
struct PolicyValueSpec {
    const char* name;
    std::int32_t minValue;
    std::int32_t maxValue;
    // The user's setting it overrides; nullptr for a value the settings do not
    // have (NoExit, NoInactivate).
    std::int32_t Settings::*setting;
};

inline constexpr std::size_t kPolicyValueCount = 9;

// Every value the program reads, in the order the templates list them.
std::span<const PolicyValueSpec> policyValues();

// A value as one key holds it.
struct PolicyRegistryValue {
    // A REG_DWORD of 4 bytes; anything else is of the wrong type.
    bool isDword = false;
    std::uint32_t data = 0;
};

// Where the policy values are read from (the registry on Windows).
class PolicySourcePort {
public:
    virtual ~PolicySourcePort() = default;
    // nullopt: the value (or the whole key) is not there.
    virtual std::optional<PolicyRegistryValue> readPolicyValue(PolicyScope scope, std::string_view name) = 0;
};

// The values in force, one slot per row of policyValues().
class Policy {
public:
    std::array<std::optional<std::int32_t>, kPolicyValueCount> values{};

    std::optional<std::int32_t> value(std::string_view name) const;
    // True when a policy sets this setting of the user's.
    bool sets(std::int32_t Settings::*setting) const;
    bool anySetting() const;
    bool noExit() const { return value("NoExit").value_or(0) == 1; }
    bool noInactivate() const { return value("NoInactivate").value_or(0) == 1; }
    bool operator==(const Policy&) const = default;
};

// A value that is set but cannot be used: of the wrong type or out of range.
struct PolicyProblem {
    PolicyScope scope;
    std::string name;
    // "HKLM\SOFTWARE\Policies\Fernshade\<name>" (HKCU for the user's key).
    std::string fullName() const;
    bool operator<(const PolicyProblem& other) const;
    bool operator==(const PolicyProblem&) const = default;
};

struct PolicyReading {
    Policy policy;
    std::vector<PolicyProblem> problems;
};

// Reads both keys: for each value the computer's if it is usable, else the
// user's if it is usable, else none. An unusable value is left out as if it
// were not there, and named in `problems`.
PolicyReading readPolicy(PolicySourcePort& source);

// The settings in use are the user's own values with the policy laid over them.
class PolicyOverlay {
public:
    // Puts `policy` in force over `inUse`: a setting the policy no longer sets
    // gets the user's own value back; one it now sets keeps the user's value aside.
    void setPolicy(Settings& inUse, const Policy& policy);
    // After the user changed the settings in use: what the policy sets is its
    // value again, and the user's own value for it stays as it was.
    void reimpose(Settings& inUse) const;
    // The user's own settings, the ones that are stored.
    Settings userSettings(const Settings& inUse) const;
    const Policy& policy() const { return policy_; }

private:
    Policy policy_;
    Settings user_;  // only the settings the policy sets are used
};

// Reads the policy, puts it in force, and writes each unusable value to the
// security log once (again only after it was usable or gone in between).
class SettingsPolicy {
public:
    SettingsPolicy(PolicySourcePort& source, LogPort& log) : source_(source), log_(log) {}

    // True when the policy in force changed.
    bool refresh(Settings& inUse);
    const PolicyOverlay& overlay() const { return overlay_; }
    const Policy& policy() const { return overlay_.policy(); }

private:
    PolicySourcePort& source_;
    LogPort& log_;
    PolicyOverlay overlay_;
    std::set<PolicyProblem> reported_;
};

}  // namespace fernshade
