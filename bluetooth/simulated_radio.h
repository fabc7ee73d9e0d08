// The radio of fernshade-sim.exe: answers every backend call from the
// simulated world's control file, read afresh each time.
#pragma once

#include "bluetooth/simworld.h"
#include "bluetooth/wcl.h"

namespace fernshade {

// Radios in file order; `fail enumerate` fails the enumeration, `fail start`
// refuses the sender, `fail discover` ends a discovery with no list. A pass
// reports the devices of the file at that moment, in file order; passes are
// `pass MS` apart and a discovery takes `discover MS` (the program's options
// and inquiry length do not change either).
class SimulatedRadio final : public wcl::RadioBackend {
public:
    explicit SimulatedRadio(const SimWorldReader& world) : world_(world) {}

    long enumerateRadios(wcl::RadioList& list) override;
    long prepareDiscovery(const wcl::Radio& radio) override;
    std::optional<wcl::DeviceList> runDiscovery(const wcl::Radio& radio, std::uint8_t inquiryLength,
                                                const wcl::StopSignal& stop) override;
    long prepareProximity(const wcl::ProximityOptions& options, const wcl::Radio& first,
                          const wcl::Radio& second) override;
    wcl::DeviceList runSearchPass(const wcl::ProximityOptions& options, const wcl::StopSignal& stop) override;
    std::chrono::milliseconds passInterval(const wcl::ProximityOptions& options) override;

private:
    const SimWorldReader& world_;
};

wcl::DeviceList toDeviceList(const std::vector<SimDevice>& devices);

}  // namespace fernshade
