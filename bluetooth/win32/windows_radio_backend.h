// The radio backend of the shipped program, over the Windows Bluetooth API
// (bthprops). Every radio Windows lists is a Microsoft stack radio.
// So far it lists radios only; discovery and the proximity sender are refused
// with kErrorNotSupported.
#pragma once

#include "bluetooth/wcl.h"

namespace fernshade::win32 {

class WindowsRadioBackend final : public wcl::RadioBackend {
public:
    // kSuccess with one Microsoft radio per radio found (none is a success
    // too); any other failure of the enumeration returns the Windows error code
    // (under Wine: 120, not implemented).
    long enumerateRadios(wcl::RadioList& list) override;

    long prepareDiscovery(const wcl::Radio& radio) override;
    std::optional<wcl::DeviceList> runDiscovery(const wcl::Radio& radio, std::uint8_t inquiryLength,
                                                const wcl::StopSignal& stop) override;
    long prepareProximity(const wcl::ProximityOptions& options, const wcl::Radio& first,
                          const wcl::Radio& second) override;
    wcl::DeviceList runSearchPass(const wcl::ProximityOptions& options, const wcl::StopSignal& stop) override;
    std::chrono::milliseconds passInterval(const wcl::ProximityOptions& options) override;
};

}  // namespace fernshade::win32
