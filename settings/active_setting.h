// Whether protection is on at the next start: the one setting the engine
// stores by itself, when the user switches protection from the tray.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "engine/engine_ports.h"
#include "settings/data_folder.h"
#include "settings/policy.h"
#include "settings/settings.h"

namespace fernshade {

class ActiveSettingStore final : public ActiveSettingPort {
public:
    // `notSaved` is told when the record cannot be written; the switch itself
    // has happened by then and stays.
    ActiveSettingStore(Settings& settings, const DataFolder& folder, std::function<void()> notSaved)
        : settings_(settings), folder_(folder), notSaved_(std::move(notSaved)) {}

    // Sets Active in the settings in use and rewrites the record with them
    // (with the user's own values where a policy sets one).
    void saveActive(std::int32_t active) override;

    // The policy laid over the settings in use; none until it is set.
    void setPolicy(const PolicyOverlay* policy) { policy_ = policy; }

    // What the user is told when the record could not be written.
    std::string notSavedMessage() const;

private:
    Settings& settings_;
    const DataFolder& folder_;
    std::function<void()> notSaved_;
    const PolicyOverlay* policy_ = nullptr;
};

}  // namespace fernshade
