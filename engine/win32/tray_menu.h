// The tray's side of the program: the notification-area icon with its two
// padlocks, and the pop-up menu whose items the engine enables and checks.
#pragma once

#include <windows.h>

#include "engine/engine_ports.h"
#include "engine/win32/tray_icon.h"
#include "settings/settings_ports.h"
#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

enum class MenuCommand : UINT { Exit = 1001, Settings, Inactivate, Activate, Lock, PhoneStatus };

class TrayMenu final : public TrayPort, public TrayMarksPort {
public:
    // Loads the padlocks and builds the menu; the icon is added by addIcon.
    TrayMenu();

    // The closed padlock: the program's own icon.
    HICON activeIcon() const { return activeIcon_; }
    // The padlock the notification area shows, at its small-icon size.
    HICON trayIcon(bool iconOn) const { return iconOn ? trayActive_ : trayInactive_; }
    // The icon that sends its clicks to `owner`.
    void addIcon(HWND owner);
    void removeIcon() { icon_.remove(); }
    void setTip(std::string_view text) { icon_.setTip(text); }
    // Call for every message of the owner: true when Explorer restarted.
    bool handleTaskbarCreated(UINT message) { return icon_.handleTaskbarCreated(message); }
    // At the cursor; the chosen command comes to `owner` as WM_COMMAND.
    void showMenu(HWND owner);

    // TrayPort
    void enableItem(TrayItem item, bool enabled) override;
    void checkItem(TrayItem item, bool checked) override;
    void changeIcon(bool iconOn) override;
    // TrayMarksPort
    void markActive(bool active) override;

    // An item policy forbids stays greyed, whatever the engine enables.
    void forbidItem(TrayItem item, bool forbidden);

private:
    void showEnabled(TrayItem item);

    TrayIcon icon_;
    OwnedMenu menuBar_;
    HMENU mPopupSys_ = nullptr;
    HICON activeIcon_ = nullptr;
    // The padlocks at the notification area's size for the screen's resolution.
    HICON trayActive_ = nullptr;
    HICON trayInactive_ = nullptr;
    // What the engine asked and what policy forbids, by TrayItem.
    bool wanted_[5] = {true, true, true, true, true};
    bool forbidden_[5] = {};
};

}  // namespace fernshade::win32
