// Where the program keeps its files: everything lies in the subfolder "doc" of
// the data folder ("%APPDATA%\Bluetooth PC Fernshade" in the Windows program).
// The folder is given in by the caller, which creates it when it is missing.
#pragma once

#include "platform/file_system.h"

namespace fernshade {

// The four settings that are free text, one side file each.
enum class SideFile { Sound, ActionLock, ActionUnlock, Background, PresenceLog };

class DataFolder {
public:
    explicit DataFolder(fs::path root) : root_(std::move(root)) {}

    const fs::path& root() const { return root_; }
    fs::path docFolder() const { return root_ / "doc"; }
    fs::path settingsPath() const { return docFolder() / "settings.txt"; }
    fs::path favoritesPath() const { return docFolder() / "Favorites.log"; }
    fs::path logPath() const { return docFolder() / "log.txt"; }
    fs::path sideFilePath(SideFile file) const { return docFolder() / sideFileName(file); }

    static const char* sideFileName(SideFile file) {
        switch (file) {
        case SideFile::Sound: return "Sound.log";
        case SideFile::ActionLock: return "ActionLock.log";
        case SideFile::ActionUnlock: return "ActionUnlock.log";
        case SideFile::Background: return "Background.log";
        case SideFile::PresenceLog: return "PresenceLog.log";
        }
        return "Sound.log";
    }

private:
    fs::path root_;
};

}  // namespace fernshade
