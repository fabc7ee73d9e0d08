// What loading the settings asks of the rest of the program. A port may throw:
// loading goes on with its next step.
#pragma once

#include <string>

namespace fernshade {

// The check marks of the tray menu's Activate and Inactivate items.
class TrayMarksPort {
public:
    virtual ~TrayMarksPort() = default;
    // true: Activate checked, Inactivate not; false: the other way round.
    virtual void markActive(bool active) = 0;
};

// Fills the chosen phones from their file.
class FavoritesLoaderPort {
public:
    virtual ~FavoritesLoaderPort() = default;
    virtual void readFavorites() = 0;
};

// Fetches the stored password into the program's password holder.
class PasswordLoaderPort {
public:
    virtual ~PasswordLoaderPort() = default;
    virtual void readPassword() = 0;
};

// Writes one string value of the registry; hive by its short name ("HKCU").
class RegistryStringPort {
public:
    virtual ~RegistryStringPort() = default;
    virtual void writeString(const std::string& hive, const std::string& keyPath,
                             const std::string& valueName, const std::string& data) = 0;
};

// Everything the one-time first-run sequence does besides the registry.
class FirstRunPort {
public:
    virtual ~FirstRunPort() = default;
    // Whether the input hook library reports user activity.
    virtual void listenOnMouseNow(bool on) = 0;
    // The first-run password window; returns when it is closed. false: no
    // password could be stored and the user chose to end the program.
    virtual bool showPasswordWindow() = 0;
    // The installation-finished window; returns when it is closed.
    virtual void showInstallationFinished() = 0;
    // Keeps the desktop values the first run is about to change, as they are,
    // for the uninstaller to put back.
    virtual void recordDesktopValues() = 0;
    virtual void disableScreensaverPassword() = 0;
};

struct SettingsLoadPorts {
    TrayMarksPort& tray;
    FavoritesLoaderPort& favorites;
    PasswordLoaderPort& password;
    RegistryStringPort& registry;
    FirstRunPort& firstRun;
};

}  // namespace fernshade
