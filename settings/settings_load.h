// Start-up's loading of the settings: the record, the side files, the chosen
// phones and the password, and once per installation the first-run sequence.
#pragma once

#include "settings/data_folder.h"
#include "settings/settings.h"
#include "settings/settings_ports.h"
#include "settings/settings_record.h"

namespace fernshade {

struct SettingsLoadOutcome {
    bool recordRead = false;        // false: settings.txt could not be opened at all
    bool firstRunSequenceRan = false;
    bool recordWritten = false;     // the first-run sequence stored the record
    // The user ended the program at the first-run password: the sequence
    // stopped there and wrote nothing, so it runs again at the next start.
    bool firstRunAbandoned = false;
};

// Fills `current` from the files of `folder`. `settingsBuffer` is the main
// window's record buffer: when settings.txt cannot be opened it keeps what it
// held (all zeros at start), and every setting becomes that. Every step runs
// even when an earlier one failed; nothing is reported and nothing escapes.
SettingsLoadOutcome loadSettings(const DataFolder& folder, SettingsRecord& settingsBuffer,
                                 Settings& current, const SettingsLoadPorts& ports) noexcept;

}  // namespace fernshade
