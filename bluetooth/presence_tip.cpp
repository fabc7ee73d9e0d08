/*
 * Builds the tray tip from the protection state and from each phone in the collection that is not
 * deleted, using its presence figures at `now`. The freshest answer of any phone and the freshest
 * answer heard near decide the news. Then fit and the name cut keep the text within kTipLength,
 * while the program name and the state stay whole.
 */
#include "bluetooth/presence_tip.h"

#include <algorithm>
#include <optional>

namespace fernshade {

namespace {

constexpr char kProgram[] = "Bluetooth PC Fernshade!";

// A value outside the four named states falls out of the switch and reads as "protecting".
const char* stateWords(ProtectionState state) {
    switch (state) {
    case ProtectionState::INACTIVE: return "protection off";
    case ProtectionState::ACTIVE: return "protecting";
    case ProtectionState::LOCKED: return "locked";
    case ProtectionState::ACTIVE_MANUALLY: return "on, unlocked";
    }
    return "protecting";
}

std::string phoneName(const clsFavorite& phone) {
    return phone.sFavoriteName.empty() ? phone.sFavoriteAddress : phone.sFavoriteName;
}

}  // namespace

std::string elapsedText(std::chrono::milliseconds elapsed) {
    using namespace std::chrono;
    // A negative span, where `now` is before the answer, is clamped to 0 s. Division rounds down:
    // 119 s gives "119 s", 120 s gives "2 min", 7199 s gives "119 min" and 7200 s gives "2 h".
    const auto secondsAgo = duration_cast<seconds>(std::max(elapsed, milliseconds{0})).count();
    if (secondsAgo < 120) return std::to_string(secondsAgo) + " s";
    if (secondsAgo < 120 * 60) return std::to_string(secondsAgo / 60) + " min";
    return std::to_string(secondsAgo / 3600) + " h";
}

std::string presenceTip(ProtectionState state, const PresenceHistory& history, const FavoriteCollection& phones,
                        PresenceInstant now) {
    const std::string head = std::string(kProgram) + " - " + stateWords(state);
    if (state == ProtectionState::INACTIVE) return head;

    // The freshest answer of a phone near, and of any phone at all.
    const clsFavorite* freshestNear = nullptr;
    std::optional<PresenceInstant> nearAt;
    std::optional<PresenceInstant> anyAt;
    bool chosen = false;
    for (const clsFavorite& phone : phones) {
        if (phone.bDeleted) continue;
        chosen = true;
        const auto figures = history.figures(phone.sFavoriteAddress, now);
        if (!figures || !figures->lastAnswerAt) continue;
        // The strict comparisons keep the earlier phone in collection order when two phones
        // answered at the same instant.
        if (!anyAt || *figures->lastAnswerAt > *anyAt) anyAt = figures->lastAnswerAt;
        if (figures->heard == PhoneHeard::Near && (!nearAt || *figures->lastAnswerAt > *nearAt)) {
            nearAt = figures->lastAnswerAt;
            freshestNear = &phone;
        }
    }
    auto since = [&](PresenceInstant at) {
        return elapsedText(std::chrono::duration_cast<std::chrono::milliseconds>(now - at));
    };
    // The news in its full words, or in fewer where those do not fit beside
    // the state, cut at the end if even those do not.
    auto fit = [&](const std::string& full, const std::string& brief) {
        // With "on, unlocked" the head is 38 characters, so "no chosen phone near (12 s)" would
        // make 68 and the brief "no phone near (12 s)" is used instead, giving 61. With "locked"
        // the head is 32, and the full words fit at 62.
        if (head.size() + 3 + full.size() <= kTipLength) return head + " - " + full;
        return (head + " - " + brief).substr(0, kTipLength);
    };
    if (!chosen) return fit("no phone chosen", "no phone chosen");
    if (!freshestNear) {
        if (!anyAt) return fit("no chosen phone heard yet", "no phone heard yet");
        const std::string ago = "(" + since(*anyAt) + ")";
        return fit("no chosen phone near " + ago, "no phone near " + ago);
    }
    const std::string tail = " seen " + since(*nearAt) + " ago";
    std::string name = phoneName(*freshestNear);
    // std::min keeps room from wrapping below zero. With "protecting" and " seen 2 s ago", room is
    // 63 - (36 + 3 + 13) = 11, so a 15-letter name becomes its first 8 letters plus "...". With
    // room 3 or less, the name is cut without dots.
    const std::size_t room = kTipLength - std::min(kTipLength, head.size() + 3 + tail.size());
    if (name.size() > room) name = room > 3 ? name.substr(0, room - 3) + "..." : name.substr(0, room);
    return head + " - " + name + tail;
}

}  // namespace fernshade
