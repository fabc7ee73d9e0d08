// When the hook thread puts its keyboard hook back. Windows removes a
// low-level hook without a word when it answers an event too late (a busy
// second is enough), and a removed hook lets the Windows key open Start over
// the cover. There is no asking Windows whether the hook is still there, so it
// is put back: the new one first, then the old one goes, and an old one that
// is already gone is how a removal shows.
#pragma once

#include <optional>

namespace fernshade {

// While keys are blocked: within one locked tick.
inline constexpr unsigned kBlockingHookRefreshMs = 100;
// Otherwise only after a key event, the one thing that can make Windows drop it.
inline constexpr unsigned kAfterKeyHookRefreshMs = 1000;

// Milliseconds until the next refresh; nothing: the thread sleeps until the
// next key event.
inline std::optional<unsigned> nextHookRefresh(bool blocking, bool keySinceLastRefresh) {
    if (blocking) return kBlockingHookRefreshMs;
    if (keySinceLastRefresh) return kAfterKeyHookRefreshMs;
    return std::nullopt;
}

}  // namespace fernshade
