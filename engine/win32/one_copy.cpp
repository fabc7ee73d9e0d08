#include "engine/win32/one_copy.h"

namespace fernshade::win32 {

namespace {
// In the session's own namespace: another user's session runs its own copy.
constexpr char kMutexName[] = "Local\\Bluetooth PC Fernshade!.running";
}  // namespace

bool OneCopy::claim() {
    mutex_.reset(CreateMutexA(nullptr, FALSE, kMutexName));
    // A name held by an object of another user cannot be opened: taken too.
    if (!mutex_) return false;
    return GetLastError() != ERROR_ALREADY_EXISTS;
}

}  // namespace fernshade::win32
