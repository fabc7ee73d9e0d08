/*
 * Routes named value reads and writes either to the registry or to a profile (INI) file, chosen by
 * regRootKey from the hive text. Registry writes convert the value with the regValueAs helpers and
 * go through setRaw, which creates missing keys. Registry reads go through queryRaw, which asks
 * again when a value grows between measuring and fetching. No call throws: a write returns false
 * and a read returns the caller's default. The lower-level helpers take an HKEY directly and serve
 * the per-user settings store and values that must be put back as stored.
 */
#include "platform/win32/registry.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/win32/win32_support.h"

namespace fernshade {
namespace {

// What GetPrivateProfileStringA was always given.
constexpr DWORD kProfileBufferChars = 255;

// A value outside the listed hives gives a null key.
HKEY predefinedKey(RegHive hive) {
    switch (hive) {
        case RegHive::CurrentUser: return HKEY_CURRENT_USER;
        case RegHive::LocalMachine: return HKEY_LOCAL_MACHINE;
        case RegHive::Users: return HKEY_USERS;
        case RegHive::CurrentConfig: return HKEY_CURRENT_CONFIG;
        case RegHive::DynData: return HKEY_DYN_DATA;
        case RegHive::ClassesRoot: return HKEY_CLASSES_ROOT;
    }
    return nullptr;
}

// The name of a file must not carry a zero byte, or the API would see a shorter one.
bool holdsZero(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// When there is no zero byte, find returns npos and substr keeps the whole text.
std::string upToZero(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

// Opens the key when it exists and creates it (with any missing parents) otherwise, asking only
// for the rights needed to write values and subkeys.
win32::OwnedKey createKey(HKEY root, const std::string& keyPath) {
    win32::OwnedKey key;
    char emptyClass[] = "";
    if (RegCreateKeyExA(root, keyPath.c_str(), 0, emptyClass, REG_OPTION_NON_VOLATILE,
                        KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
        key.release();
    }
    return key;
}

// One value's type and bytes, with the status of the last registry call.
struct RawValue {
    // Starting at ERROR_FILE_NOT_FOUND makes an untouched RawValue read as missing.
    LONG status = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

RawValue queryRaw(HKEY root, const std::string& keyPath, const std::string& valueName) {
    RawValue raw;
    win32::OwnedKey key;
    raw.status = RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.put());
    if (raw.status != ERROR_SUCCESS) {
        key.release();
        return raw;
    }
    // The size can grow between the two calls when someone else writes: ask again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        raw.status = RegQueryValueExA(key.get(), valueName.c_str(), nullptr, &raw.type, nullptr, &size);
        if (raw.status != ERROR_SUCCESS) return raw;
        // A value of zero bytes is fetched with a null buffer.
        raw.data.assign(size, 0);
        raw.status = RegQueryValueExA(key.get(), valueName.c_str(), nullptr, &raw.type,
                                      raw.data.empty() ? nullptr : raw.data.data(), &size);
        if (raw.status == ERROR_MORE_DATA) continue;
        // The second call reports how many bytes it wrote, which can be fewer than measured.
        if (raw.status == ERROR_SUCCESS) raw.data.resize(size);
        return raw;
    }
    return raw;
}

bool setRaw(HKEY root, const std::string& keyPath, const std::string& valueName, DWORD type, const void* data,
            DWORD size) {
    // A key that cannot be opened or created means nothing is written.
    win32::OwnedKey key = createKey(root, keyPath);
    if (!key) return false;
    return RegSetValueExA(key.get(), valueName.c_str(), 0, type, static_cast<const BYTE*>(data), size) ==
           ERROR_SUCCESS;
}

bool writeRegistry(HKEY root, const std::string& keyPath, const std::string& valueName, RegType type,
                   const RegValue& value) {
    switch (type) {
        case RegType::String:
            return regSetString(root, keyPath, valueName, regValueAsText(value));
        case RegType::Dword: {
            // Dword goes through a 16-bit integer, so only -32768 to 32767 are accepted; -1 is
            // stored sign-extended as the 4 bytes FF FF FF FF.
            std::optional<std::int16_t> number = regValueAsInt16(value);
            if (!number) return false;
            const std::int32_t data = *number;
            return setRaw(root, keyPath, valueName, REG_DWORD, &data, sizeof data);
        }
        case RegType::Binary: {
            std::optional<bool> truth = regValueAsTruth(value);
            if (!truth) return false;
            // True is -1 in 16 bits, stored as FF FF; false is 00 00.
            const std::int16_t data = *truth ? -1 : 0;
            return setRaw(root, keyPath, valueName, REG_BINARY, &data, sizeof data);
        }
    }
    return false;
}

RegValue readRegistry(HKEY root, const std::string& keyPath, const std::string& valueName, RegType type,
                      const RegValue& defaultValue) {
    if (type == RegType::String) {
        RegStringRead read = regQueryString(root, keyPath, valueName);
        // Missing and Unreadable both fall back to the default.
        if (read.status == RegStringStatus::Found) return read.text;
        return defaultValue;
    }
    RawValue raw = queryRaw(root, keyPath, valueName);
    if (raw.status != ERROR_SUCCESS) return defaultValue;
    // Type and size must both match exactly; a REG_DWORD of other length gives the default.
    if (type == RegType::Dword && raw.type == REG_DWORD && raw.data.size() == sizeof(std::int32_t)) {
        std::int32_t number = 0;
        std::memcpy(&number, raw.data.data(), sizeof number);
        return number;
    }
    if (type == RegType::Binary && raw.type == REG_BINARY && raw.data.size() == sizeof(std::int16_t)) {
        std::int16_t truth = 0;
        std::memcpy(&truth, raw.data.data(), sizeof truth);
        // Any non-zero 2-byte value reads as -1, returned as a 32-bit number.
        return std::int32_t{truth != 0 ? -1 : 0};
    }
    return defaultValue;
}

bool writeProfile(const std::string& file, const std::string& section, const std::string& entry, RegType type,
                  const RegValue& value) {
    // Profile files hold text only; other types write nothing.
    if (type != RegType::String) return false;
    // The text is cut at its first zero byte, then refused when it holds a line break.
    const std::string text = upToZero(regValueAsText(value));
    if (text.find_first_of("\r\n") != std::string::npos) return false;
    return WritePrivateProfileStringA(section.c_str(), entry.c_str(), text.c_str(), file.c_str()) != 0;
}

RegValue readProfile(const std::string& file, const std::string& section, const std::string& entry, RegType type,
                     const RegValue& defaultValue) {
    if (type != RegType::String) return defaultValue;
    const std::string fallback = upToZero(regValueAsText(defaultValue));
    // GetPrivateProfileStringA leaves room for a terminating zero, so at most 254 characters come
    // back and longer entries are cut.
    char buffer[kProfileBufferChars] = {};
    const DWORD length = GetPrivateProfileStringA(section.c_str(), entry.c_str(), fallback.c_str(), buffer,
                                                  kProfileBufferChars, file.c_str());
    return std::string(buffer, length);
}

}  // namespace

RegRoot regRootKey(std::string_view name) {
    // Hive names are checked first, so a file that happens to bear a hive's name is never used as
    // a profile file.
    if (std::optional<RegHive> hive = regHiveFromName(name)) return {RegRootKind::Registry, predefinedKey(*hive)};
    // Empty text, or text holding a zero byte, selects nothing.
    if (name.empty() || holdsZero(name)) return {};
    // Only an existing file selects a profile file; a folder or a missing name selects nothing.
    const DWORD attributes = GetFileAttributesA(std::string(name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return {RegRootKind::ProfileFile, nullptr};
    }
    return {};
}

bool regWriteValue(std::string_view hive, std::string_view keyPath, std::string_view valueName, RegType type,
                   const RegValue& value) {
    // The narrow API would stop at a zero byte and address another name, so such names are refused
    // before any call.
    if (holdsZero(keyPath) || holdsZero(valueName)) return false;
    const RegRoot root = regRootKey(hive);
    switch (root.kind) {
        case RegRootKind::Registry:
            return writeRegistry(root.key, std::string(keyPath), std::string(valueName), type, value);
        case RegRootKind::ProfileFile:
            // For a profile file the hive text is the file name, keyPath the section and valueName
            // the entry.
            return writeProfile(std::string(hive), std::string(keyPath), std::string(valueName), type, value);
        case RegRootKind::None:
            break;
    }
    return false;
}

RegValue regReadValue(std::string_view hive, std::string_view keyPath, std::string_view valueName, RegType type,
                      const RegValue& defaultValue) {
    if (holdsZero(keyPath) || holdsZero(valueName)) return defaultValue;
    const RegRoot root = regRootKey(hive);
    switch (root.kind) {
        case RegRootKind::Registry:
            return readRegistry(root.key, std::string(keyPath), std::string(valueName), type, defaultValue);
        case RegRootKind::ProfileFile:
            return readProfile(std::string(hive), std::string(keyPath), std::string(valueName), type, defaultValue);
        case RegRootKind::None:
            break;
    }
    return defaultValue;
}

bool regWriteValue(std::string_view hive, std::string_view keyPath, std::string_view valueName,
                   std::string_view typeLetter, const RegValue& value) {
    // An unknown letter writes nothing and returns false without touching the store.
    std::optional<RegType> type = regTypeFromLetter(typeLetter);
    return type && regWriteValue(hive, keyPath, valueName, *type, value);
}

RegValue regReadValue(std::string_view hive, std::string_view keyPath, std::string_view valueName,
                      std::string_view typeLetter, const RegValue& defaultValue) {
    std::optional<RegType> type = regTypeFromLetter(typeLetter);
    if (!type) return defaultValue;
    return regReadValue(hive, keyPath, valueName, *type, defaultValue);
}

RegStringRead regQueryString(HKEY root, const std::string& keyPath, const std::string& valueName) {
    RawValue raw = queryRaw(root, keyPath, valueName);
    // RegOpenKeyExA and RegQueryValueExA both give ERROR_FILE_NOT_FOUND, so a missing key and a
    // missing value both read as Missing.
    if (raw.status == ERROR_FILE_NOT_FOUND) return {RegStringStatus::Missing, {}};
    // Any type but REG_SZ, REG_EXPAND_SZ included, is Unreadable rather than Missing.
    if (raw.status != ERROR_SUCCESS || raw.type != REG_SZ) return {RegStringStatus::Unreadable, {}};
    const auto* bytes = reinterpret_cast<const char*>(raw.data.data());
    // The stored terminating zero, and anything after an inner zero, is dropped.
    return {RegStringStatus::Found, upToZero(std::string_view(bytes, raw.data.size()))};
}

bool regSetString(HKEY root, const std::string& keyPath, const std::string& valueName, std::string_view text) {
    const std::string data = upToZero(text);
    // The size counts the terminating zero, as a REG_SZ value carries it.
    return setRaw(root, keyPath, valueName, REG_SZ, data.c_str(), static_cast<DWORD>(data.size() + 1));
}

RegRawRead regQueryRawValue(HKEY root, const std::string& keyPath, const std::string& valueName) {
    if (holdsZero(keyPath) || holdsZero(valueName)) return {RegRawStatus::Failed, REG_NONE, {}};
    RawValue raw = queryRaw(root, keyPath, valueName);
    if (raw.status == ERROR_FILE_NOT_FOUND) return {RegRawStatus::Missing, REG_NONE, {}};
    if (raw.status != ERROR_SUCCESS) return {RegRawStatus::Failed, REG_NONE, {}};
    // The bytes are moved out as read, with their stored type.
    return {RegRawStatus::Found, raw.type, std::move(raw.data)};
}

bool regSetRawValue(HKEY root, const std::string& keyPath, const std::string& valueName, DWORD type,
                    const std::vector<BYTE>& data) {
    if (holdsZero(keyPath) || holdsZero(valueName)) return false;
    // An empty vector stores a value of zero bytes with a null buffer.
    return setRaw(root, keyPath, valueName, type, data.empty() ? nullptr : data.data(),
                  static_cast<DWORD>(data.size()));
}

bool regDeleteValue(HKEY root, const std::string& keyPath, const std::string& valueName) {
    win32::OwnedKey key;
    const LONG opened = RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_SET_VALUE, key.put());
    // A key that is not there holds no value, so the deletion counts as done.
    if (opened == ERROR_FILE_NOT_FOUND) {
        key.release();
        return true;
    }
    if (opened != ERROR_SUCCESS) {
        key.release();
        return false;
    }
    const LONG deleted = RegDeleteValueA(key.get(), valueName.c_str());
    // A value already gone counts as success too.
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

bool regDeleteKeyIfEmpty(HKEY root, const std::string& keyPath) {
    win32::OwnedKey key;
    if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
        key.release();
        return false;
    }
    DWORD subkeys = 0;
    DWORD values = 0;
    if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        subkeys != 0 || values != 0) {
        return false;
    }
    // The handle was only for counting; the deletion goes by root and path.
    key.reset();
    return RegDeleteKeyA(root, keyPath.c_str()) == ERROR_SUCCESS;
}

// The port methods forward to the free functions unchanged.
bool WinRegistry::writeValue(std::string_view hive, std::string_view keyPath, std::string_view valueName,
                             RegType type, const RegValue& value) {
    return regWriteValue(hive, keyPath, valueName, type, value);
}

RegValue WinRegistry::readValue(std::string_view hive, std::string_view keyPath, std::string_view valueName,
                                RegType type, const RegValue& defaultValue) {
    return regReadValue(hive, keyPath, valueName, type, defaultValue);
}

}  // namespace fernshade
