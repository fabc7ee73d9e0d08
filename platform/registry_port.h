// Single registry values by short hive name, key path, value name and type, as
// the rest of the program reads and writes them. The core talks to this port so
// that the policy switches and the first run can be tested without Windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace fernshade {

// The value types the program stores, by their letters "S", "D" and "B".
enum class RegType {
    String,  // REG_SZ, ANSI text
    Dword,   // REG_DWORD, written from a 16-bit signed integer
    Binary,  // REG_BINARY, 2 bytes holding a truth value (-1 or 0)
};

enum class RegHive { CurrentUser, LocalMachine, Users, CurrentConfig, DynData, ClassesRoot };

// A value as the caller has it: text or a number. Reads give text for String
// and a number for Dword and Binary (-1 or 0), or the caller's default.
using RegValue = std::variant<std::string, std::int32_t>;

class RegistryPort {
public:
    virtual ~RegistryPort() = default;
    // hive is a hive name ("HKCU", any case) or the path of an existing profile
    // file. Returns true when the value was written; a failed write changes nothing.
    virtual bool writeValue(std::string_view hive, std::string_view keyPath, std::string_view valueName,
                            RegType type, const RegValue& value) = 0;
    // Gives the default when the value is missing, unreadable, or of another type.
    virtual RegValue readValue(std::string_view hive, std::string_view keyPath, std::string_view valueName,
                               RegType type, const RegValue& defaultValue) = 0;
};

// "HKCU", "HKLM", "HKU", "HKCC", "HKDD", "HKCR" in any letter case.
std::optional<RegHive> regHiveFromName(std::string_view name);
// "S", "D", "B" in any letter case.
std::optional<RegType> regTypeFromLetter(std::string_view letter);

// The conversions a write applies. Text converts to a number the way the old
// program's integer conversion did: decimal, halves rounded to the even neighbour.
// nullopt: the value does not fit, and nothing is written.
std::optional<std::int16_t> regValueAsInt16(const RegValue& value);
// Numbers: non-zero is true. Text: "True"/"False" (any case) or a number.
std::optional<bool> regValueAsTruth(const RegValue& value);
std::string regValueAsText(const RegValue& value);

}  // namespace fernshade
