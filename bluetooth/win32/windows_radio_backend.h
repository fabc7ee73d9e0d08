// The radio backend of the shipped program, over the Windows Bluetooth API
// (bthprops) and Winsock's Bluetooth name space (ws2_32). Every radio Windows
// lists is a Microsoft stack radio. The proximity sender pages each chosen
// phone by address (SdpPager, PagingService); the one-shot discovery is an
// inquiry. See bluetooth/README.md and bluetooth/PRESENCE.md.
#pragma once

#include "bluetooth/paging_service.h"
#include "bluetooth/wcl.h"
#include "bluetooth/win32/sdp_pager.h"

namespace fernshade::win32 {

class WindowsRadioBackend final : public wcl::RadioBackend {
public:
    // The longest inquiry we run, in units of 1.28 s: 8 (10.24 s) is the
    // length after which an inquiry has found nearly every device that answers.
    static constexpr std::uint8_t kLongestInquiry = 8;
    // The inquiry length run for a requested one: 1 to kLongestInquiry.
    static std::uint8_t inquiryUnits(std::uint8_t requested);

    WindowsRadioBackend() : paging_(pager_) {}
    // May wait for a page under way to end (at most the page timeout, about 5 s).
    ~WindowsRadioBackend() override = default;

    // kSuccess with one Microsoft radio per radio found (none is a success
    // too); any other failure of the enumeration returns the Windows error code
    // (under Wine: 120, not implemented).
    long enumerateRadios(wcl::RadioList& list) override;

    // kErrorNotStarted when Windows lists no radio; no discovery then.
    long prepareDiscovery(const wcl::Radio& radio) override;
    // An inquiry of inquiryUnits(inquiryLength); the radio asked for plays no
    // part (Windows uses its radios). Paired devices are listed too, in range
    // or not: they can be paged without being discoverable. Names come in the
    // ANSI code page; an empty name counts as one that cannot be read. Empty
    // optional when the inquiry fails; an empty list when nothing answered.
    // It cannot be cut short: a stop takes effect when it ends.
    std::optional<wcl::DeviceList> runDiscovery(const wcl::Radio& radio, std::uint8_t inquiryLength,
                                                const wcl::StopSignal& stop) override;

    // kErrorNotStarted when Windows lists no radio or Winsock cannot start.
    long prepareProximity(const wcl::ProximityOptions& options, const wcl::Radio& first,
                          const wcl::Radio& second) override;
    // Pages the targets; see PagingService.
    void runProximity(const wcl::ProximityOptions& options, const wcl::ProximityTargets& targets,
                      wcl::PassSink& sink, const wcl::StopSignal& stop) override;
    // Not used by this backend's runProximity: an empty pass.
    wcl::DeviceList runSearchPass(const wcl::ProximityOptions& options, const wcl::StopSignal& stop) override;
    std::chrono::milliseconds passInterval(const wcl::ProximityOptions& options) override;

private:
    SdpPager pager_;  // before paging_, which pages with it until it is gone
    PagingService paging_;
};

}  // namespace fernshade::win32
