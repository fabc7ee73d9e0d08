// The desktop values adjusted once at first run. The policy values switched
// while locked are lock_restore's: they are remembered and put back.
#pragma once

#include "platform/registry_port.h"

namespace fernshade {

// Applications are ended without asking when Windows shuts down.
void setAutoEndTasks(RegistryPort& registry);
// A password-protected screen saver becomes unprotected; only "1" is changed.
void disableScreensaverPassword(RegistryPort& registry);

}  // namespace fernshade
