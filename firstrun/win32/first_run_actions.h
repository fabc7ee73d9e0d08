// The Windows side of the one-time first run that loading the settings starts:
// the registry values it writes, the hooks' activity reports, the password
// window and the window that ends it.
#pragma once

#include <windows.h>

#include <string>

#include "engine/engine_ports.h"
#include "platform/registry_port.h"
#include "security/password_store.h"
#include "settings/settings_ports.h"

namespace fernshade::win32 {

// What the first run found in HKCU\Control Panel\Desktop before it changed it,
// beside the lock's restore record; the uninstaller puts it back. Each value is
// "value:" and the text that was there, or "missing".
inline constexpr char kDesktopRecordKey[] = "Software\\VB and VBA Program Settings\\Fernshade\\FirstRun";
inline constexpr char kAutoEndTasks[] = "AutoEndTasks";
inline constexpr char kScreenSaverIsSecure[] = "ScreenSaverIsSecure";
inline constexpr char kRecordedValuePrefix[] = "value:";
inline constexpr char kRecordedMissing[] = "missing";

class FirstRunActions final : public RegistryStringPort, public FirstRunPort {
public:
    FirstRunActions(RegistryPort& registry, InputHookPort& hooks, PasswordStore& passwords)
        : registry_(registry), hooks_(hooks), passwords_(passwords) {}
    // The window that owns the first run's windows (frmMain).
    void setOwner(HWND owner) { owner_ = owner; }

    // RegistryStringPort
    void writeString(const std::string& hive, const std::string& keyPath, const std::string& valueName,
                     const std::string& data) override;
    // FirstRunPort
    void listenOnMouseNow(bool on) override { hooks_.listenOnMouseNow(on); }
    bool showPasswordWindow() override;
    void showInstallationFinished() override;
    void recordDesktopValues() override;
    void disableScreensaverPassword() override;

private:
    RegistryPort& registry_;
    InputHookPort& hooks_;
    PasswordStore& passwords_;
    HWND owner_ = nullptr;
};

}  // namespace fernshade::win32
