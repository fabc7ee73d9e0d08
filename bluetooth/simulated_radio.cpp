/*
 * Implements the radio backend over the simulated world. Each call reads the control file through
 * the reader, which parses again only when the file may have changed, so a test's rewrite shows at
 * the next call.
 */
#include "bluetooth/simulated_radio.h"

namespace fernshade {

wcl::DeviceList toDeviceList(const std::vector<SimDevice>& devices) {
    wcl::DeviceList list;
    for (const SimDevice& device : devices) list.add(wcl::Device{device.address, device.cod, device.name});
    return list;
}

long SimulatedRadio::enumerateRadios(wcl::RadioList& list) {
    const SimWorld world = world_.read();
    if (world.failEnumerate) return wcl::kErrorEnumerate;
    // Each code is passed on as a stack type as it stands, so any whole number, even a negative
    // one, becomes a radio.
    for (std::int32_t stackType : world.radios) list.add(wcl::Radio{stackType});
    return wcl::kSuccess;
}

// As the Windows backend does when Windows lists no radio.
long SimulatedRadio::prepareDiscovery(const wcl::Radio&) {
    return world_.read().radios.empty() ? wcl::kErrorNotStarted : wcl::kSuccess;
}

std::optional<wcl::DeviceList> SimulatedRadio::runDiscovery(const wcl::Radio&, std::uint8_t,
                                                            const wcl::StopSignal& stop) {
    // Waits the world's discover time through the stop signal. When that wait returns false, no
    // list is given, just as with `fail discover`.
    if (!stop.sleepFor(world_.read().discoverTime)) return std::nullopt;
    // The world at the end of the discovery decides, as a real inquiry reports what answered.
    const SimWorld world = world_.read();
    if (world.failDiscover) return std::nullopt;
    return toDeviceList(world.devices);
}

long SimulatedRadio::prepareProximity(const wcl::ProximityOptions&, const wcl::Radio&, const wcl::Radio&) {
    return world_.read().failStart ? wcl::kErrorNotStarted : wcl::kSuccess;
}

wcl::DeviceList SimulatedRadio::runSearchPass(const wcl::ProximityOptions&, const wcl::StopSignal&) {
    return toDeviceList(world_.read().devices);
}

std::chrono::milliseconds SimulatedRadio::passInterval(const wcl::ProximityOptions&) {
    return world_.read().passInterval;
}

}  // namespace fernshade
