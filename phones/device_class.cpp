/*
 * Maps a Bluetooth class-of-device value to the major-class text shown in the phone search lists.
 */
#include "phones/device_class.h"

#include <array>

namespace fernshade {

const char* deviceClassName(std::int32_t cod) {
    static constexpr std::array<const char*, 7> kNames{"MISCELLANEOUS", "COMPUTER", "PHONE",  "LAN ACCESS",
                                                       "AUDIO",         "PERIPHERAL", "IMAGING"};
    // Bits 8 to 12 give the index, for example 0x5A020C & 0x1F00 is 0x0200, so 2 and "PHONE".
    const auto major = (static_cast<std::uint32_t>(cod) & 0x1F00u) >> 8;
    return major < kNames.size() ? kNames[major] : "UNKNOWN";
}

}  // namespace fernshade
