// The desktop values of the first run, over an in-memory registry.
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lockscreen/policy_switches.h"

namespace fernshade {
namespace {

using ::testing::ElementsAre;

// Records every write whole, so that a value written under the wrong key or with
// the wrong type shows in the expectations.
class MemoryRegistry : public RegistryPort {
public:
    using Key = std::tuple<std::string, std::string, std::string>;
    // Keyed by hive, key path and value name, so readValue gives back exactly what writeValue or a
    // test stored under the same three parts.
    std::map<Key, RegValue> values;
    std::vector<std::string> writes;  // "hive\\key\\name:type=data" in order

    bool writeValue(std::string_view hive, std::string_view keyPath, std::string_view valueName, RegType type,
                    const RegValue& value) override {
        // The map keeps only the last value under a key, while writes keeps every call, so a value
        // written twice shows twice in the expectations.
        values[{std::string(hive), std::string(keyPath), std::string(valueName)}] = value;
        writes.push_back(std::string(hive) + "\\" + std::string(keyPath) + "\\" + std::string(valueName) + ":" +
                         typeLetter(type) + "=" + regValueAsText(value));
        return true;
    }
    // The type is not compared: a stored value comes back whatever type the caller asks for, and a
    // missing one gives the caller's default.
    RegValue readValue(std::string_view hive, std::string_view keyPath, std::string_view valueName, RegType,
                       const RegValue& defaultValue) override {
        auto it = values.find({std::string(hive), std::string(keyPath), std::string(valueName)});
        return it == values.end() ? defaultValue : it->second;
    }

private:
    static const char* typeLetter(RegType type) {
        switch (type) {
        case RegType::String: return "S";
        case RegType::Dword: return "D";
        case RegType::Binary: return "B";
        }
        // Reached only for a RegType value outside the three named cases.
        return "?";
    }
};

const std::string kDesktop = "HKCU\\Control Panel\\Desktop\\";

TEST(PolicySwitches, ScreenSaverPasswordIsSwitchedOffOnlyWhenItReadsOne) {
    struct Case {
        std::optional<std::string> stored;
        std::vector<std::string> writes;
    };
    // Only the exact text "1" is switched off, by writing "0"; "0", a missing value, "yes" and "
    // 1" with its leading space each leave the registry unwritten.
    const Case cases[] = {{"1", {kDesktop + "ScreenSaverIsSecure:S=0"}}, {"0", {}}, {std::nullopt, {}}, {"yes", {}}, {" 1", {}}};
    for (const Case& c : cases) {
        MemoryRegistry registry;
        if (c.stored) registry.values[{"HKCU", "Control Panel\\Desktop", "ScreenSaverIsSecure"}] = *c.stored;
        disableScreensaverPassword(registry);
        // The message names the case that failed, with "(missing)" for the unset one.
        EXPECT_EQ(registry.writes, c.writes) << c.stored.value_or("(missing)");
    }
}

TEST(PolicySwitches, AutoEndTasksIsTheTextOne) {
    MemoryRegistry registry;
    setAutoEndTasks(registry);
    EXPECT_THAT(registry.writes, ElementsAre(kDesktop + "AutoEndTasks:S=1"));
}

}  // namespace
}  // namespace fernshade
