// What the lock sequences and the password rules ask of the Windows session:
// its own workstation lock, and the forced logoff after too many wrong passwords.
#pragma once

#include "engine/engine_ports.h"
#include "engine/session_port.h"
#include "lockscreen/lock_restore.h"

namespace fernshade::win32 {

class SessionActions final : public WorkstationLockPort, public SessionEndPort {
public:
    SessionActions(SessionPort& session, LockRestore& restore) : session_(session), restore_(restore) {}

    void lockWorkStation() override { session_.lockWorkStation(); }
    // Throws the session's refusal (a ShutdownFailure) after putting the lock back.
    void forcedLogoff() override;

private:
    SessionPort& session_;
    LockRestore& restore_;
};

}  // namespace fernshade::win32
