#include "engine/win32/session_actions.h"

#include <windows.h>

#include "engine/win32/restart.h"

namespace fernshade::win32 {

// A forced logoff may end the process before any message reaches it, so the
// lock's changes go first; if Windows refuses, the cover keeps them.
void SessionActions::forcedLogoff() {
    // Empty unless the cover is up (the access prompt logs off too).
    const bool switched = !restore_.record().empty();
    restore_.unlock();
    bool accepted = false;
    try {
        accepted = shutdownSystem(session_, EWX_LOGOFF);
    } catch (...) {
        if (switched) restore_.lock();
        throw;
    }
    if (!accepted && switched) restore_.lock();
}

}  // namespace fernshade::win32
