// modRegistry: single registry values, or entries of a profile (INI) file, by a
// short hive name. Nothing here reports an error: a failed write leaves the value
// as it was and a failed read gives the caller's default.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_port.h"

namespace fernshade {

enum class RegRootKind { None, Registry, ProfileFile };

struct RegRoot {
    RegRootKind kind = RegRootKind::None;
    HKEY key = nullptr;  // only for Registry
};

// A hive name (any case) selects its predefined key; any other text that names
// an existing file (not a folder) selects that file as a profile file.
RegRoot regRootKey(std::string_view name);

// Registry: String writes the ANSI text up to its first zero byte; Dword writes
// the value converted to a 16-bit signed integer as 4 bytes (sign-extended);
// Binary writes 2 bytes, FF FF for true and 00 00 for false. A value that does
// not convert writes nothing. Missing keys are created.
// Profile file: String only (section = keyPath, entry = valueName); text holding
// a line break is refused, since it would split the entry.
bool regWriteValue(std::string_view hive, std::string_view keyPath, std::string_view valueName, RegType type,
                   const RegValue& value);
// Registry: String needs REG_SZ, Dword needs REG_DWORD of 4 bytes (read signed),
// Binary needs REG_BINARY of 2 bytes (non-zero reads -1, else 0); a value of any
// other type or size gives the default. Profile file: String only, at most 254
// characters (the old program's 255-character buffer).
RegValue regReadValue(std::string_view hive, std::string_view keyPath, std::string_view valueName, RegType type,
                      const RegValue& defaultValue);

// The same with the type letters "S", "D", "B" (any case). Another letter
// writes nothing and reads the default.
bool regWriteValue(std::string_view hive, std::string_view keyPath, std::string_view valueName,
                   std::string_view typeLetter, const RegValue& value);
RegValue regReadValue(std::string_view hive, std::string_view keyPath, std::string_view valueName,
                      std::string_view typeLetter, const RegValue& defaultValue);

// One REG_SZ value with its raw ANSI bytes, telling a missing value from one that
// cannot be read. Used by the per-user settings store.
enum class RegStringStatus { Found, Missing, Unreadable };
struct RegStringRead {
    RegStringStatus status = RegStringStatus::Missing;
    std::string text;
};
RegStringRead regQueryString(HKEY root, const std::string& keyPath, const std::string& valueName);
bool regSetString(HKEY root, const std::string& keyPath, const std::string& valueName, std::string_view text);

// One value's type and bytes exactly as stored, telling a missing value (or
// key) from one that cannot be read. For values the program must put back as
// they were.
enum class RegRawStatus { Found, Missing, Failed };
struct RegRawRead {
    RegRawStatus status = RegRawStatus::Missing;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};
RegRawRead regQueryRawValue(HKEY root, const std::string& keyPath, const std::string& valueName);
// Creates the key when missing.
bool regSetRawValue(HKEY root, const std::string& keyPath, const std::string& valueName, DWORD type,
                    const std::vector<BYTE>& data);
// true when the value is gone afterwards (also when it was never there).
bool regDeleteValue(HKEY root, const std::string& keyPath, const std::string& valueName);
// Deletes the key only when it holds neither values nor subkeys.
bool regDeleteKeyIfEmpty(HKEY root, const std::string& keyPath);

class WinRegistry final : public RegistryPort {
public:
    bool writeValue(std::string_view hive, std::string_view keyPath, std::string_view valueName, RegType type,
                    const RegValue& value) override;
    RegValue readValue(std::string_view hive, std::string_view keyPath, std::string_view valueName, RegType type,
                       const RegValue& defaultValue) override;
};

}  // namespace fernshade
