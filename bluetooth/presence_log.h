// The presence log for support, kept while the user has "Keep a presence log"
// on: every page of the chosen phones and every lock with its cause, one line
// each, in Presence.log beside the security log. At most kMaxBytes: the line
// that would go beyond makes the file Presence.old.log (replacing the one
// before) and starts a new one. The security log is not touched.
//
// It stands in front of the presence history: the pages reach the history
// through it whether the log is kept or not.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "bluetooth/presence_history.h"
#include "engine/protection_types.h"
#include "phones/favorite.h"
#include "platform/file_system.h"
#include "security/security_log.h"

namespace fernshade {

// Why the desktop locked, from what the history knows at the lock: "no chosen
// phone heard for 10.2 s; Test phone last answered 10.2 s ago after 2 missed
// pages", or the phone that was near when something else locked it.
std::string lockCause(const PresenceHistory& history, const FavoriteCollection& phones, PresenceInstant now);

class PresenceLog final : public PageHistoryPort {
public:
    static constexpr std::uintmax_t kMaxBytes = 1024 * 1024;

    PresenceLog(PresenceHistory& history, LocalTimeText& clock) : history_(history), clock_(clock) {}

    // Presence.log and Presence.old.log in `folder`, beside the security log.
    // Until it is given, nothing is written.
    void setFolder(const fs::path& folder);

    // Whether lines are written; any thread may page meanwhile.
    void keep(bool on) { keeping_ = on; }
    bool keeping() const { return keeping_; }

    void setPhones(const std::vector<std::string>& addresses) override { history_.setPhones(addresses); }
    // Any thread.
    void recordPage(const std::string& address, bool answered, std::chrono::milliseconds took,
                    PresenceInstant endedAt) override;
    // At every tick, on the UI thread: a change into LOCKED is written with its cause.
    void noteState(ProtectionState state, const FavoriteCollection& phones, PresenceInstant now);


private:
    void write(const std::string& text);

    PresenceHistory& history_;
    fs::path file_;
    fs::path older_;
    LocalTimeText& clock_;
    std::atomic<bool> keeping_{false};
    std::mutex mutex_;  // one line at a time, whichever thread ends a page; the paths
    ProtectionState lastState_ = ProtectionState::INACTIVE;
};

}  // namespace fernshade
