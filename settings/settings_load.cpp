/*
 * Loads the settings at start-up in a fixed order: the 90-byte record into the caller's buffer,
 * its fields into the settings in use, the tray marks, the four side files and the presence-log
 * flag, then the chosen phones and the password. Each step runs through runStep, so an exception
 * skips only that step and the next one still runs. When the record's FirstRun is not zero, the
 * one-time sequence follows and ends by storing the record with FirstRun 0.
 */
#include "settings/settings_load.h"

#include "settings/side_files.h"

namespace fernshade {

namespace {

// One step of the load: a failure is skipped so that the next step still runs.
template <typename Step>
bool runStep(Step&& step) noexcept {
    // Catching every exception here is what lets loadSettings be noexcept while its ports may
    // throw.
    try {
        step();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

SettingsLoadOutcome loadSettings(const DataFolder& folder, SettingsRecord& settingsBuffer,
                                 Settings& current, const SettingsLoadPorts& ports) noexcept {
    SettingsLoadOutcome outcome;
    runStep([&] { outcome.recordRead = readSettingsRecord(folder.settingsPath(), settingsBuffer); });

    // Runs even when the read failed; the buffer then keeps what it held, and the settings take
    // those values.
    copyRecordFields(settingsBuffer, current);
    // Taken from the buffer rather than from `current`, because copyRecordFields does not copy
    // FirstRun.
    const std::int16_t firstRun = settingsBuffer.FirstRun;

    runStep([&] { ports.tray.markActive(current.Active == 1); });

    runStep([&] { current.SoundPath = readSideFile(folder, SideFile::Sound); });
    runStep([&] { current.ActionLock = readSideFile(folder, SideFile::ActionLock); });
    runStep([&] { current.ActionUnlock = readSideFile(folder, SideFile::ActionUnlock); });
    runStep([&] { current.BackgroundPath = readSideFile(folder, SideFile::Background); });
    // sideFileText trims blanks, so " 1 " also counts. Any other text turns the log off, including
    // the "" of a missing file.
    runStep([&] { current.KeepPresenceLog = readSideFile(folder, SideFile::PresenceLog) == "1" ? 1 : 0; });

    runStep([&] { ports.favorites.readFavorites(); });
    runStep([&] { ports.password.readPassword(); });

    // The defaults hold FirstRun -1, so an empty or wrongly sized settings.txt starts the
    // sequence. A file that cannot be opened leaves a zeroed buffer and does not.
    if (firstRun == 0) return outcome;

    outcome.firstRunSequenceRan = true;
    runStep([&] { ports.firstRun.recordDesktopValues(); });
    runStep([&] { ports.registry.writeString("HKCU", "Control Panel\\Desktop", "AutoEndTasks", "1"); });
    runStep([&] { ports.firstRun.listenOnMouseNow(false); });
    // Stays true if the password window throws, so the sequence goes on as if the window had been
    // closed normally.
    bool goOn = true;
    runStep([&] { goOn = ports.firstRun.showPasswordWindow(); });
    // Leaves before the record is written, so the stored FirstRun is unchanged.
    if (!goOn) {
        outcome.firstRunAbandoned = true;
        return outcome;
    }
    runStep([&] { ports.firstRun.showInstallationFinished(); });
    // recordToWrite stores FirstRun 0, so later starts skip this sequence.
    runStep([&] { outcome.recordWritten = writeSettingsRecord(folder.settingsPath(), current); });
    runStep([&] { ports.firstRun.disableScreensaverPassword(); });
    runStep([&] { ports.firstRun.listenOnMouseNow(true); });
    return outcome;
}

}  // namespace fernshade
