#include "firstrun/win32/first_run_actions.h"

#include "firstrun/win32/installation_finished.h"
#include "lockscreen/policy_switches.h"
#include "security/win32/first_run_password.h"
#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

void FirstRunActions::writeString(const std::string& hive, const std::string& keyPath,
                                  const std::string& valueName, const std::string& data) {
    registry_.writeValue(hive, keyPath, valueName, RegType::String, RegValue{data});
}

bool FirstRunActions::showPasswordWindow() {
    return showFirstRunPasswordDialog(owner_, passwords_) != FirstRunPasswordResult::Quit;
}

void FirstRunActions::showInstallationFinished() { win32::showInstallationFinished(owner_, programFolder()); }

void FirstRunActions::disableScreensaverPassword() { fernshade::disableScreensaverPassword(registry_); }

}  // namespace fernshade::win32
