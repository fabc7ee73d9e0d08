// Shared names of the driver and its menu probe DLL.
#pragma once

#include <cstddef>

inline constexpr const char* kMenuProbeMessage = "FernshadeE2e.MenuProbe";
inline constexpr const char* kMenuProbeMapping = "FernshadeE2eMenuProbe";
inline constexpr std::size_t kMenuProbeSize = 16384;
inline constexpr const char* kMenuProbeDll = "e2e_menu_probe.dll";
inline constexpr const char* kMenuProbeHook = "MenuProbeHook";
