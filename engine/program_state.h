// What the program's dialogs may reach of its shared state, and nothing else:
// the settings in use, the chosen phones, the data folder, the detected stack,
// the password's check and change, the security log's buttons, and the way to
// tell the main window that a dialog has closed. The main window fills it in;
// a dialog holds it instead of reaching into the main window.
#pragma once

#include <functional>
#include <string>

#include "engine/engine_ports.h"
#include "phones/favorite.h"
#include "settings/data_folder.h"
#include "settings/settings.h"

namespace fernshade {

struct ProgramState {
    Settings& currentSettings;
    FavoriteCollection& colFavorites;
    // Both set once during start-up, before any dialog is shown.
    const DataFolder& dataFolder;
    const bool& radioFound;
    const std::string& bluetoothStack;
    // Wide on Windows: the program's own folder may lie outside the ANSI code page.
    fs::path programFolder;
    // The user's password; slow, and safe to call from a dialog.
    PasswordCheckPort& passwordCheck;
    // Stores a new password; false when it could not be stored, and then the
    // old one still holds.
    std::function<bool(const std::string&)> changePassword;
    std::function<void()> clearLog;
    std::function<void()> openLog;
    // The settings dialog has closed (the name says: the settings are no
    // longer active in a window).
    std::function<void()> settingActiveFalse;
    // Shows the phone search dialog modally over the settings dialog.
    std::function<void()> showPhoneSearch;
    // Shows the phone status window modally over the settings dialog.
    std::function<void()> showPhoneStatus;
};

}  // namespace fernshade
