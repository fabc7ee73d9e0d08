// A registry key of this test run, removed afterwards, so that the tests never
// touch values the program or the user rely on; the temporary folder beside it
// is the unit tests' TempFolder.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "tests/unit/temp_folder.h"

namespace fernshade::testing {

inline std::string uniqueName(const char* prefix) {
    return std::string(prefix) + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
}

class ScratchKey {
public:
    ScratchKey() : path_("Software\\FernshadeStoresTest\\" + uniqueName("k")) {}
    ~ScratchKey() {
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, path_.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\FernshadeStoresTest");
    }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// An application of the per-user settings store that only this run uses.
class ScratchApplication {
public:
    ScratchApplication() : name_(uniqueName("FernshadeStoresTest")) {}
    ~ScratchApplication() {
        const std::string key = "Software\\VB and VBA Program Settings\\" + name_;
        RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    }
    ScratchApplication(const ScratchApplication&) = delete;
    ScratchApplication& operator=(const ScratchApplication&) = delete;

    const std::string& name() const { return name_; }
    std::string sectionPath(const std::string& section) const {
        return "Software\\VB and VBA Program Settings\\" + name_ + "\\" + section;
    }

private:
    std::string name_;
};

// Writes raw bytes of any type, bypassing the module under test.
inline bool setRawValue(const std::string& keyPath, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    const bool ok = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

struct RawRead {
    bool found = false;
    DWORD type = REG_NONE;
    std::string bytes;
};

inline RawRead getRawValue(const std::string& keyPath, const char* name) {
    RawRead read;
    char buffer[4096];
    DWORD size = sizeof buffer;
    read.found = RegGetValueA(HKEY_CURRENT_USER, keyPath.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &read.type,
                              buffer, &size) == ERROR_SUCCESS;
    if (read.found) read.bytes.assign(buffer, size);
    return read;
}

}  // namespace fernshade::testing
