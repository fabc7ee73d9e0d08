// The per-user policy values that switch off Windows' own ways around the
// cover while it is locked, and the desktop values adjusted once at first run.
#pragma once

#include "platform/registry_port.h"

namespace fernshade {

// Lock workstation, Task Manager, password change and logoff: all four off.
void applyLockPolicies(RegistryPort& registry);
// All four back on; the values stay present, holding 0.
void clearLockPolicies(RegistryPort& registry);
// Applications are ended without asking when Windows shuts down.
void setAutoEndTasks(RegistryPort& registry);
// A password-protected screen saver becomes unprotected; only "1" is changed.
void disableScreensaverPassword(RegistryPort& registry);

}  // namespace fernshade
