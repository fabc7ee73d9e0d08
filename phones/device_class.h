// The text of a device's major class, as the phone search lists show it.
#pragma once

#include <cstdint>

namespace fernshade {

// The major device class of a Bluetooth class-of-device value (bits 8 to 12):
// "MISCELLANEOUS", "COMPUTER", "PHONE", "LAN ACCESS", "AUDIO", "PERIPHERAL",
// "IMAGING" for 0 to 6, "UNKNOWN" for 7 to 31. Other bits play no part.
const char* deviceClassName(std::int32_t cod);

}  // namespace fernshade
