#include "bluetooth/win32/sdp_pager.h"

#include "bluetooth/device_address.h"
#include "bluetooth/win32/bluetooth_api.h"

namespace fernshade::win32 {

SdpPager::SdpPager() {
    WSADATA data{};
    winsockStarted_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

SdpPager::~SdpPager() {
    if (winsockStarted_) WSACleanup();
}

namespace {

// One SDP service search on the phone; true when it returned a record.
bool phoneAnswered(const std::string& address) {
    std::wstring context = L"(";
    context.append(address.begin(), address.end());
    context += L")";
    GUID service = bth::kL2capProtocolUuid;
    WSAQUERYSETW query{};
    query.dwSize = sizeof(query);
    query.lpServiceClassId = &service;
    query.dwNameSpace = bth::kNameSpaceBluetooth;
    query.lpszContext = context.data();

    constexpr DWORD kFlags = LUP_FLUSHCACHE | LUP_RETURN_TYPE;
    HANDLE handle = nullptr;
    if (WSALookupServiceBeginW(&query, kFlags, &handle) != 0) return false;
    const bth::ServiceLookup lookup(handle);

    union {
        WSAQUERYSETW set;
        char bytes[4096];
    } result{};
    DWORD size = sizeof(result);
    if (WSALookupServiceNextW(lookup.get(), kFlags, &size, &result.set) == 0) return true;
    // A record too large for the buffer is a record all the same.
    return WSAGetLastError() == WSAEFAULT;
}

}  // namespace

PageResult SdpPager::page(const std::string& address) {
    if (!bth::radioPresent()) return PageResult::RadioGone;
    const auto parsed = parseDeviceAddress(address);
    if (!winsockStarted_ || !parsed) return PageResult::Absent;
    if (phoneAnswered(formatDeviceAddress(*parsed))) return PageResult::Present;
    // A radio unplugged during the page makes it fail too; that is no absence.
    return bth::radioPresent() ? PageResult::Absent : PageResult::RadioGone;
}

}  // namespace fernshade::win32
