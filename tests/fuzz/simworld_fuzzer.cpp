// The simulated world's control file, as fernshade-sim.exe reads it at every
// pass: any bytes give a world and warnings, never a crash, and every device
// that is read is a well-formed one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bluetooth/simworld.h"
#include "tests/fuzz/fuzz_support.h"

using namespace fernshade;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SimWorld world = parseSimWorld(text);
    fuzz::check(world.passInterval.count() >= 1 && world.passInterval.count() <= 86'400'000, "pass in range");
    fuzz::check(world.discoverTime.count() >= 0 && world.discoverTime.count() <= 86'400'000, "discover in range");
    for (const SimDevice& device : world.devices) {
        fuzz::check(device.address.size() == 17, "an address is AA:BB:CC:DD:EE:FF");
        for (std::size_t i = 2; i < 17; i += 3) fuzz::check(device.address[i] == ':', "colons in place");
        fuzz::check(!device.cod || (*device.cod >= 0 && *device.cod <= 0xFFFFFF), "a class of device in range");
        fuzz::check(!device.name || device.name->find('\n') == std::string::npos, "a name is one line");
    }
    // Read again: the same world (the reader has no state of its own).
    const SimWorld again = parseSimWorld(text);
    fuzz::check(again.devices == world.devices && again.radios == world.radios &&
                    again.warnings == world.warnings,
                "the same file is the same world");
    return 0;
}
