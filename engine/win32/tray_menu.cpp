/*
 * Loads the padlock icons and builds the tray's pop-up menu inside a menu bar, both once, in the
 * constructor. An item's enabled state combines the engine's wish with a policy ban, both kept per
 * TrayItem, and showEnabled reapplies it whenever either changes. Phone status follows Settings.
 * markActive ticks Active and Inactive as a pair.
 */
#include "engine/win32/tray_menu.h"

#include "ui/win32/resource_ids.h"

namespace fernshade::win32 {

namespace {

// Maps each TrayItem to its MenuCommand id, the same id that comes back in WM_COMMAND.
UINT menuId(TrayItem item) {
    switch (item) {
    case TrayItem::Exit: return static_cast<UINT>(MenuCommand::Exit);
    case TrayItem::Settings: return static_cast<UINT>(MenuCommand::Settings);
    case TrayItem::Inactive: return static_cast<UINT>(MenuCommand::Inactivate);
    case TrayItem::Active: return static_cast<UINT>(MenuCommand::Activate);
    case TrayItem::Lock: return static_cast<UINT>(MenuCommand::Lock);
    }
    // An out-of-range item value gets id 0, which matches no item of the menu.
    return 0;
}

// A small icon of the resource at the size the system's resolution asks for,
// shared like LoadIcon's (nothing to free).
HICON smallIcon(int resource) {
    return static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resource), IMAGE_ICON,
                                         GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
}

}  // namespace

TrayMenu::TrayMenu() {
    // The full-size icon, shared by LoadIcon.
    activeIcon_ = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(FERNSHADE_ICON_ACTIVE));
    trayActive_ = smallIcon(FERNSHADE_ICON_ACTIVE);
    trayInactive_ = smallIcon(FERNSHADE_ICON_INACTIVE);
    menuBar_.reset(CreateMenu());
    mPopupSys_ = CreatePopupMenu();
    AppendMenuA(mPopupSys_, MF_STRING, menuId(TrayItem::Exit), "&Exit");
    AppendMenuA(mPopupSys_, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(mPopupSys_, MF_STRING, menuId(TrayItem::Settings), "&Settings...");
    AppendMenuA(mPopupSys_, MF_STRING, static_cast<UINT>(MenuCommand::PhoneStatus), "&Phone status...");
    AppendMenuA(mPopupSys_, MF_SEPARATOR, 0, nullptr);
    // Both start ticked; markActive leaves exactly one of them ticked.
    AppendMenuA(mPopupSys_, MF_STRING | MF_CHECKED, menuId(TrayItem::Inactive), "&Inactivate");
    AppendMenuA(mPopupSys_, MF_STRING | MF_CHECKED, menuId(TrayItem::Active), "&Activate");
    AppendMenuA(mPopupSys_, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(mPopupSys_, MF_STRING, menuId(TrayItem::Lock), "&Lock");
    // The menu bar owns the pop-up, so one DestroyMenu frees both.
    AppendMenuA(menuBar_.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(mPopupSys_), "&SysTray");
}

void TrayMenu::addIcon(HWND owner) {
    // The icon starts with the active padlock.
    icon_.fill(owner, trayActive_);
    icon_.add();
}

void TrayMenu::showMenu(HWND owner) {
    SetForegroundWindow(owner);
    POINT at{};
    GetCursorPos(&at);
    // Without TPM_RETURNCMD the choice is posted to owner as WM_COMMAND rather than returned here.
    TrackPopupMenu(mPopupSys_, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
    // Lets the menu close when the user clicks elsewhere.
    PostMessageA(owner, WM_NULL, 0, 0);
}

void TrayMenu::enableItem(TrayItem item, bool enabled) {
    // The item's value indexes the five-entry arrays, so it must be below 5.
    wanted_[static_cast<std::size_t>(item)] = enabled;
    showEnabled(item);
}

void TrayMenu::forbidItem(TrayItem item, bool forbidden) {
    forbidden_[static_cast<std::size_t>(item)] = forbidden;
    showEnabled(item);
}

void TrayMenu::showEnabled(TrayItem item) {
    const auto i = static_cast<std::size_t>(item);
    // For example, an item the engine wants but policy forbids is greyed; only wanted and not
    // forbidden enables it.
    const bool enabled = wanted_[i] && !forbidden_[i];
    EnableMenuItem(mPopupSys_, menuId(item), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    // The status window is a window of the settings' kind: offered when they are.
    if (item == TrayItem::Settings) {
        EnableMenuItem(mPopupSys_, static_cast<UINT>(MenuCommand::PhoneStatus),
                       MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
}

void TrayMenu::checkItem(TrayItem item, bool checked) {
    CheckMenuItem(mPopupSys_, menuId(item), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// Only the tray icon changes; the menu's ticks are left to markActive.
void TrayMenu::changeIcon(bool iconOn) { icon_.changeIcon(trayIcon(iconOn)); }

void TrayMenu::markActive(bool active) {
    checkItem(TrayItem::Active, active);
    checkItem(TrayItem::Inactive, !active);
}

}  // namespace fernshade::win32
