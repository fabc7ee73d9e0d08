/*
 * Writes the support log in front of the presence history. Every page goes to the history first
 * and becomes a line only while keeping is on. noteState writes a lock line whose cause lockCause
 * draws from the history. write stamps each line, rotates the file under the mutex and appends.
 */
#include "bluetooth/presence_log.h"

#include <optional>

#include "bluetooth/phone_status.h"
#include "bluetooth/presence_tip.h"

namespace fernshade {

namespace {

std::string nameOf(const clsFavorite& phone) {
    return phone.sFavoriteName.empty() ? phone.sFavoriteAddress : phone.sFavoriteName;
}

std::string ago(PresenceInstant now, PresenceInstant at) {
    return secondsText(std::chrono::duration_cast<std::chrono::milliseconds>(now - at));
}

}  // namespace

std::string lockCause(const PresenceHistory& history, const FavoriteCollection& phones, PresenceInstant now) {
    // The phone heard last, and whether it was near then.
    const clsFavorite* freshest = nullptr;
    std::optional<PhoneFigures> freshestFigures;
    // The phone whose latest answer is newest wins. Deleted records, phones not in the history and
    // phones never answered are passed over.
    for (const clsFavorite& phone : phones) {
        if (phone.bDeleted) continue;
        auto figures = history.figures(phone.sFavoriteAddress, now);
        if (!figures || !figures->lastAnswerAt) continue;
        if (!freshestFigures || *figures->lastAnswerAt > *freshestFigures->lastAnswerAt) {
            freshest = &phone;
            freshestFigures = std::move(figures);
        }
    }
    if (!freshest) return "no chosen phone heard since the phones were first paged";
    const PhoneFigures& f = *freshestFigures;
    if (f.heard == PhoneHeard::Near)
        return "locked while " + nameOf(*freshest) + " was near (last answer " + ago(now, *f.lastAnswerAt) + " ago)";
    // Misses are counted only among the last ten minutes' pages that ended after the last answer.
    int missed = 0;
    for (const PageRecord& page : f.recentPages)
        if (!page.answered && page.endedAt > *f.lastAnswerAt) ++missed;
    return "no chosen phone heard for " + ago(now, *f.lastAnswerAt) + "; " + nameOf(*freshest) + " last answered " +
           ago(now, *f.lastAnswerAt) + " ago after " + std::to_string(missed) +
           (missed == 1 ? " missed page" : " missed pages");
}

void PresenceLog::setFolder(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    file_ = folder / "Presence.log";
    older_ = folder / "Presence.old.log";
}

void PresenceLog::recordPage(const std::string& address, bool answered, std::chrono::milliseconds took,
                             PresenceInstant endedAt) {
    history_.recordPage(address, answered, took, endedAt);
    if (!keeping_) return;
    write(address + (answered ? "  answered after " : "  missed after ") + secondsText(took));
}

void PresenceLog::noteState(ProtectionState state, const FavoriteCollection& phones, PresenceInstant now) {
    // Only a change into LOCKED writes a line. lastState_ follows every tick even while the log is
    // off, so turning the log on during a lock writes nothing for that lock.
    const bool locked = state == ProtectionState::LOCKED && lastState_ != ProtectionState::LOCKED;
    lastState_ = state;
    if (locked && keeping_) write("COMPUTER LOCKED: " + lockCause(history_, phones, now));
}

void PresenceLog::write(const std::string& text) {
    const LocalTimestamp stamp = clock_.now();
    const std::string line = stamp.date + " " + stamp.time + "  " + text + "\r\n";
    std::lock_guard lock(mutex_);
    // With no folder given, the line is dropped.
    if (file_.empty()) return;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file_, error);
    // A missing file gives an error and no rotation. A failed rename is ignored, and the line is
    // appended to the current file.
    if (!error && size + line.size() > kMaxBytes) {
        fs::rename(file_, older_, error);  // replaces the older file: one is kept
    }
    // A line that cannot be written is lost; the program goes on.
    if (const File out = openFile(file_, "ab")) std::fwrite(line.data(), 1, line.size(), out.get());
}

}  // namespace fernshade
