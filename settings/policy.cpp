/*
 * Reads each tabled policy value from the computer and user scopes, keeps the usable ones in slots
 * that line up with the table's rows, and lays them over the settings in use. PolicyOverlay keeps
 * the user's own values aside for the fields the policy sets, so they can be stored and given
 * back. SettingsPolicy::refresh runs the steps in order: read, log any newly unusable values, and
 * then put the policy in force.
 */
#include "settings/policy.h"

#include <tuple>

namespace fernshade {

namespace {

// The ranges are those of the settings window's controls, so that a value in
// force can always be shown there.
constexpr std::array<PolicyValueSpec, kPolicyValueCount> kPolicyValues{{
    {"LockTimePhone", 0, 10, &Settings::LockTimePhone},
    {"UnlockTimePhone", 0, 10, &Settings::UnlockTimePhone},
    {"LockInactivityPhone", 0, 300, &Settings::LockInactivityPhone},
    {"LogonSecurity", 0, 1, &Settings::LogonSecurity},
    {"LogonAttempts", 1, 9, &Settings::LogonAttempts},
    {"DefaultLogoff", 0, 1, &Settings::DefaultLogoff},
    {"Access", 0, 1, &Settings::Access},
    {"NoExit", 0, 1, nullptr},
    {"NoInactivate", 0, 1, nullptr},
}};

// An unusable value gives nullopt. For example, LogonAttempts stored as 0 is below its minimum of
// 1.
std::optional<std::int32_t> usableValue(const PolicyValueSpec& spec, const PolicyRegistryValue& raw) {
    if (!raw.isDword) return std::nullopt;
    // Compared unsigned: 0xFFFFFFFF is far out of range, not -1.
    if (raw.data < static_cast<std::uint32_t>(spec.minValue) || raw.data > static_cast<std::uint32_t>(spec.maxValue))
        return std::nullopt;
    return static_cast<std::int32_t>(raw.data);
}

}  // namespace

std::span<const PolicyValueSpec> policyValues() { return kPolicyValues; }

std::optional<std::int32_t> Policy::value(std::string_view name) const {
    for (std::size_t i = 0; i < kPolicyValues.size(); ++i) {
        // Names are matched linearly, and an unknown name gives nullopt just as an unset value
        // does.
        if (name == kPolicyValues[i].name) return values[i];
    }
    return std::nullopt;
}

bool Policy::sets(std::int32_t Settings::*setting) const {
    for (std::size_t i = 0; i < kPolicyValues.size(); ++i) {
        // A null member pointer never matches, so sets(nullptr) is false.
        if (setting && kPolicyValues[i].setting == setting) return values[i].has_value();
    }
    return false;
}

bool Policy::anySetting() const {
    for (std::size_t i = 0; i < kPolicyValues.size(); ++i) {
        if (kPolicyValues[i].setting && values[i]) return true;
    }
    return false;
}

std::string PolicyProblem::fullName() const {
    return std::string(scope == PolicyScope::Computer ? "HKLM\\" : "HKCU\\") + kPolicyKeyPath + "\\" + name;
}

bool PolicyProblem::operator<(const PolicyProblem& other) const {
    return std::tie(scope, name) < std::tie(other.scope, other.name);
}

PolicyReading readPolicy(PolicySourcePort& source) {
    PolicyReading reading;
    for (std::size_t i = 0; i < kPolicyValues.size(); ++i) {
        const PolicyValueSpec& spec = kPolicyValues[i];
        // The computer scope is read first, so its usable value fills the slot before the user's
        // is looked at.
        for (const PolicyScope scope : {PolicyScope::Computer, PolicyScope::User}) {
            const std::optional<PolicyRegistryValue> raw = source.readPolicyValue(scope, spec.name);
            if (!raw) continue;
            const std::optional<std::int32_t> value = usableValue(spec, *raw);
            if (!value) {
                reading.problems.push_back({scope, spec.name});
                continue;
            }
            // The user's key is still read behind a usable computer value, so
            // that an unusable one there is reported too.
            if (!reading.policy.values[i]) reading.policy.values[i] = value;
        }
    }
    return reading;
}

void PolicyOverlay::setPolicy(Settings& inUse, const Policy& policy) {
    // This is taken before policy_ and user_ are replaced, because it needs the old policy to give
    // back the user's values for the fields that policy set.
    const Settings user = userSettings(inUse);
    policy_ = policy;
    user_ = user;
    for (std::size_t i = 0; i < kPolicyValues.size(); ++i) {
        std::int32_t Settings::*setting = kPolicyValues[i].setting;
        // A field the new policy leaves unset gets the user's value, which brings back the value
        // kept aside under the old policy.
        if (setting) inUse.*setting = policy_.values[i] ? *policy_.values[i] : user.*setting;
    }
}

void PolicyOverlay::reimpose(Settings& inUse) const {
    for (std::size_t i = 0; i < kPolicyValues.size(); ++i) {
        std::int32_t Settings::*setting = kPolicyValues[i].setting;
        if (setting && policy_.values[i]) inUse.*setting = *policy_.values[i];
    }
}

Settings PolicyOverlay::userSettings(const Settings& inUse) const {
    Settings user = inUse;
    for (std::size_t i = 0; i < kPolicyValues.size(); ++i) {
        std::int32_t Settings::*setting = kPolicyValues[i].setting;
        // For example, with a policy LogonAttempts of 5 over the user's 3, inUse shows 5 and this
        // returns 3.
        if (setting && policy_.values[i]) user.*setting = user_.*setting;
    }
    return user;
}

bool SettingsPolicy::refresh(Settings& inUse) {
    PolicyReading reading = readPolicy(source_);
    const std::set<PolicyProblem> now(reading.problems.begin(), reading.problems.end());
    for (const PolicyProblem& problem : now) {
        // A problem is logged only if it was absent from the previous reading. Because reported_
        // is then replaced, a problem that vanishes and returns is logged again.
        if (!reported_.count(problem)) log_.writeLog(kPolicyValueIgnoredPrefix + problem.fullName());
    }
    reported_ = now;
    // The comparison comes before setPolicy, which overwrites the overlay's policy.
    const bool changed = !(reading.policy == overlay_.policy());
    overlay_.setPolicy(inUse, reading.policy);
    return changed;
}

}  // namespace fernshade
