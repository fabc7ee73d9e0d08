// Bluetooth device addresses as text and as the 48-bit number the radio uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fernshade {

// Six pairs of hex digits separated by ':' or '-' (one separator kind
// throughout), or twelve hex digits with none; either letter case. Anything
// else, blanks included, gives an empty optional.
std::optional<std::uint64_t> parseDeviceAddress(std::string_view text);

// "AA:BB:CC:DD:EE:FF", upper case, most significant byte first; bits above
// the 48th are ignored.
std::string formatDeviceAddress(std::uint64_t address);

}  // namespace fernshade
