// The tray icon's tip: the program, its state and the freshest news of the
// chosen phones, read at a glance when the pointer rests on the icon.
#pragma once

#include <cstddef>
#include <string>

#include "bluetooth/presence_history.h"
#include "engine/protection_types.h"
#include "phones/favorite.h"

namespace fernshade {

// The shell's first tip form holds 64 characters with the closing NUL.
inline constexpr std::size_t kTipLength = 63;

// "Bluetooth PC Fernshade! - protecting - Test phone seen 2 s ago", "... -
// locked - no chosen phone near (12 s)", "... - protection off"; never longer
// than kTipLength: a long phone name is shortened, and the news said in fewer
// words ("no phone near (12 s)"), the state never.
std::string presenceTip(ProtectionState state, const PresenceHistory& history, const FavoriteCollection& phones,
                        PresenceInstant now);

// "2 s", "3 min", "5 h": whole units, rounded down.
std::string elapsedText(std::chrono::milliseconds elapsed);

}  // namespace fernshade
