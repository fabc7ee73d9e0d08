#include "firstrun/win32/first_run_actions.h"

#include <algorithm>

#include "firstrun/win32/installation_finished.h"
#include "lockscreen/policy_switches.h"
#include "security/win32/first_run_password.h"
#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

namespace {

constexpr char kDesktopKey[] = "Control Panel\\Desktop";

enum class Found { Text, Missing, Other };

// A text value of the desktop key, told apart from a missing one: the
// uninstaller must delete again what was not there.
Found readDesktopText(const char* name, std::string& text) {
    HKEY opening = nullptr;
    const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_QUERY_VALUE, &opening);
    if (opened == ERROR_FILE_NOT_FOUND) return Found::Missing;
    if (opened != ERROR_SUCCESS) return Found::Other;
    const OwnedKey owned(opening);
    const HKEY key = owned.get();
    Found found = Found::Other;
    DWORD type = 0;
    DWORD size = 0;
    const LONG sized = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    if (sized == ERROR_FILE_NOT_FOUND) {
        found = Found::Missing;
    } else if (sized == ERROR_SUCCESS && type == REG_SZ) {
        std::string data(size, '\0');
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            data.resize(std::min<std::size_t>(size, data.size()));
            while (!data.empty() && data.back() == '\0') data.pop_back();
            text = data;
            found = Found::Text;
        }
    }
    return found;
}

// An entry already there stays: a first run that was abandoned and comes
// again finds the value it wrote itself.
void recordOnce(const char* name, const std::string& entry) {
    HKEY created = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopRecordKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &created, nullptr) != ERROR_SUCCESS) {
        return;
    }
    const OwnedKey owned(created);
    const HKEY key = owned.get();
    if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND) {
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.c_str()),
                       static_cast<DWORD>(entry.size() + 1));
    }
}

}  // namespace

void FirstRunActions::writeString(const std::string& hive, const std::string& keyPath,
                                  const std::string& valueName, const std::string& data) {
    registry_.writeValue(hive, keyPath, valueName, RegType::String, RegValue{data});
}

bool FirstRunActions::showPasswordWindow() {
    return showFirstRunPasswordDialog(owner_, passwords_) != FirstRunPasswordResult::Quit;
}

void FirstRunActions::showInstallationFinished() { win32::showInstallationFinished(owner_, programFolder()); }

// Only a value the first run changes is recorded: AutoEndTasks becomes "1",
// ScreenSaverIsSecure "1" becomes "0". A value of another type is left out,
// and so left alone by the uninstaller.
void FirstRunActions::recordDesktopValues() {
    std::string text;
    const Found endTasks = readDesktopText(kAutoEndTasks, text);
    if (endTasks == Found::Missing) recordOnce(kAutoEndTasks, kRecordedMissing);
    if (endTasks == Found::Text && text != "1") recordOnce(kAutoEndTasks, kRecordedValuePrefix + text);
    if (readDesktopText(kScreenSaverIsSecure, text) == Found::Text && text == "1") {
        recordOnce(kScreenSaverIsSecure, std::string(kRecordedValuePrefix) + text);
    }
}

void FirstRunActions::disableScreensaverPassword() { fernshade::disableScreensaverPassword(registry_); }

}  // namespace fernshade::win32
