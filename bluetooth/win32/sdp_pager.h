// The Pager of the Windows backend: pages a phone by address with an SDP
// service search (WSALookupServiceBegin with LUP_FLUSHCACHE, so the answer
// comes from the phone and not from Windows' cache). The phone need not be
// discoverable or paired. A phone that answers takes about 0.1-2.6 s; one that
// does not costs the page timeout, about 5 s.
#pragma once

#include <string>

#include "bluetooth/paging_schedule.h"

namespace fernshade::win32 {

class SdpPager final : public Pager {
public:
    SdpPager();  // starts Winsock
    ~SdpPager() override;
    SdpPager(const SdpPager&) = delete;
    SdpPager& operator=(const SdpPager&) = delete;

    // Winsock started: pages are possible at all.
    bool ready() const { return winsockStarted_; }

    // Present when the phone returned a service record. RadioGone when Windows
    // lists no radio, before the page or after it failed. Absent otherwise,
    // also for a text that is no device address and when Winsock is not ready.
    PageResult page(const std::string& address) override;

private:
    bool winsockStarted_ = false;
};

}  // namespace fernshade::win32
