// Whether protection is on at the next start: the one setting the engine
// stores by itself, when the user switches protection from the tray.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "engine/engine_ports.h"
#include "settings/data_folder.h"
#include "settings/settings.h"

namespace fernshade {

class ActiveSettingStore final : public ActiveSettingPort {
public:
    // `notSaved` is told when the record cannot be written; the switch itself
    // has happened by then and stays.
    ActiveSettingStore(Settings& settings, const DataFolder& folder, std::function<void()> notSaved)
        : settings_(settings), folder_(folder), notSaved_(std::move(notSaved)) {}

    // Sets Active in the settings in use and rewrites the record with them.
    void saveActive(std::int32_t active) override;

    // What the user is told when the record could not be written.
    std::string notSavedMessage() const;

private:
    Settings& settings_;
    const DataFolder& folder_;
    std::function<void()> notSaved_;
};

}  // namespace fernshade
