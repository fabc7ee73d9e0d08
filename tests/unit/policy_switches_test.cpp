// The desktop values of the first run, over an in-memory registry.
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "lockscreen/policy_switches.h"

namespace fernshade {
namespace {

class MemoryRegistry : public RegistryPort {
public:
    using Key = std::tuple<std::string, std::string, std::string>;
    std::map<Key, RegValue> values;
    std::vector<std::string> writes;  // "key\value=data" in order

    bool writeValue(std::string_view hive, std::string_view keyPath, std::string_view valueName, RegType,
                    const RegValue& value) override {
        values[{std::string(hive), std::string(keyPath), std::string(valueName)}] = value;
        writes.push_back(std::string(valueName) + "=" + regValueAsText(value));
        return true;
    }
    RegValue readValue(std::string_view hive, std::string_view keyPath, std::string_view valueName, RegType,
                       const RegValue& defaultValue) override {
        auto it = values.find({std::string(hive), std::string(keyPath), std::string(valueName)});
        return it == values.end() ? defaultValue : it->second;
    }
};

TEST(PolicySwitches, ScreenSaverPasswordIsSwitchedOffOnlyWhenItReadsOne) {
    struct Case {
        std::optional<std::string> stored;
        std::vector<std::string> writes;
    };
    const Case cases[] = {{"1", {"ScreenSaverIsSecure=0"}}, {"0", {}}, {std::nullopt, {}}, {"yes", {}}, {" 1", {}}};
    for (const Case& c : cases) {
        MemoryRegistry registry;
        if (c.stored) registry.values[{"HKCU", "Control Panel\\Desktop", "ScreenSaverIsSecure"}] = *c.stored;
        disableScreensaverPassword(registry);
        EXPECT_EQ(registry.writes, c.writes) << c.stored.value_or("(missing)");
    }
}

TEST(PolicySwitches, AutoEndTasksIsTheTextOne) {
    MemoryRegistry registry;
    setAutoEndTasks(registry);
    EXPECT_EQ(std::get<std::string>(registry.values.at({"HKCU", "Control Panel\\Desktop", "AutoEndTasks"})), "1");
}

}  // namespace
}  // namespace fernshade
