/*
 * Implements the Windows radio backend over the Bluetooth find-first/find-next calls, wrapped in
 * handle types from bluetooth_api.h. Enumerating radios adds one Microsoft-stack radio per radio
 * handle found and maps the end-of-list code to success. Discovery runs one inquiry and turns each
 * device record into a wcl::Device with a formatted address, class and ANSI name. Proximity is
 * handed to the PagingService built over the SdpPager member, and the search pass is always empty.
 */
#include "bluetooth/win32/windows_radio_backend.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "bluetooth/device_address.h"
#include "bluetooth/win32/bluetooth_api.h"

namespace fernshade::win32 {

// Only whether a first radio is found counts; the handle itself goes unused.
bool bth::radioPresent() {
    const FindRadioParams params{sizeof(FindRadioParams)};
    RadioHandle radio;
    const RadioFind find(BluetoothFindFirstRadio(&params, radio.put()));
    return static_cast<bool>(find);
}

namespace {

// ERROR_NO_MORE_ITEMS means the list ended or was empty, so it is success. Any other non-zero code
// is returned as it stands, for example 120 under Wine. A failure reporting ERROR_SUCCESS becomes
// kErrorEnumerate, so a failure never reads as success.
long enumerationError(DWORD error) {
    if (error == ERROR_NO_MORE_ITEMS) return wcl::kSuccess;
    return error != ERROR_SUCCESS ? static_cast<long>(error) : wcl::kErrorEnumerate;
}

std::optional<std::string> ansiName(const bth::DeviceInfo& info) {
    // Bounded by the array, so a name with no terminator stops at the buffer's end.
    const int length = static_cast<int>(wcsnlen(info.szName, std::size(info.szName)));
    if (length == 0) return std::nullopt;
    // The first call only measures. Because the length is passed explicitly, no terminator is
    // counted, and the string holds exactly the converted name.
    const int size = WideCharToMultiByte(CP_ACP, 0, info.szName, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string name(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, info.szName, length, name.data(), size, nullptr, nullptr);
    return name;
}

wcl::Device toDevice(const bth::DeviceInfo& info) {
    return wcl::Device{formatDeviceAddress(info.Address.ullLong), static_cast<std::int32_t>(info.ulClassofDevice),
                       ansiName(info)};
}

bth::DeviceInfo emptyDeviceInfo() {
    bth::DeviceInfo info{};
    info.dwSize = sizeof(info);
    return info;
}

}  // namespace

std::uint8_t WindowsRadioBackend::inquiryUnits(std::uint8_t requested) {
    // For example, 0 becomes 1, 20 becomes 8 and 3 stays 3.
    return std::clamp<std::uint8_t>(requested, 1, kLongestInquiry);
}

long WindowsRadioBackend::enumerateRadios(wcl::RadioList& list) {
    const bth::FindRadioParams params{sizeof(bth::FindRadioParams)};
    bth::RadioHandle radio;
    const bth::RadioFind find(BluetoothFindFirstRadio(&params, radio.put()));
    // With no radio at all, the error is ERROR_NO_MORE_ITEMS, giving success with an empty list.
    if (!find) return enumerationError(GetLastError());
    do {
        list.add(wcl::Radio{wcl::kStackMicrosoft});
    } while (BluetoothFindNextRadio(find.get(), radio.put()));
    return enumerationError(GetLastError());
}

long WindowsRadioBackend::prepareDiscovery(const wcl::Radio&) {
    return bth::radioPresent() ? wcl::kSuccess : wcl::kErrorNotStarted;
}

std::optional<wcl::DeviceList> WindowsRadioBackend::runDiscovery(const wcl::Radio&, std::uint8_t inquiryLength,
                                                                 const wcl::StopSignal& stop) {
    // All four return flags are set, so remembered and paired devices are listed alongside those
    // answering the inquiry. A null hRadio searches every radio.
    bth::DeviceSearchParams params{};
    params.dwSize = sizeof(params);
    params.fReturnAuthenticated = TRUE;
    params.fReturnRemembered = TRUE;
    params.fReturnUnknown = TRUE;
    params.fReturnConnected = TRUE;
    params.fIssueInquiry = TRUE;
    params.cTimeoutMultiplier = inquiryUnits(inquiryLength);
    params.hRadio = nullptr;

    bth::DeviceInfo info = emptyDeviceInfo();
    const bth::DeviceFind find(BluetoothFindFirstDevice(&params, &info));
    if (!find) {
        // An inquiry that found nothing is an empty list; any other failure is an empty optional.
        if (GetLastError() == ERROR_NO_MORE_ITEMS) return wcl::DeviceList{};
        return std::nullopt;
    }
    wcl::DeviceList devices;
    do {
        devices.add(toDevice(info));
        // Reset each round so dwSize is set again and no field of the previous device carries
        // over.
        info = emptyDeviceInfo();
    } while (!stop.stopRequested() && BluetoothFindNextDevice(find.get(), &info));
    return devices;
}

long WindowsRadioBackend::prepareProximity(const wcl::ProximityOptions&, const wcl::Radio&, const wcl::Radio&) {
    // Both the pager and a listed radio are needed.
    if (!pager_.ready() || !bth::radioPresent()) return wcl::kErrorNotStarted;
    return wcl::kSuccess;
}

void WindowsRadioBackend::runProximity(const wcl::ProximityOptions& options, const wcl::ProximityTargets& targets,
                                       wcl::PassSink& sink, const wcl::StopSignal& stop) {
    paging_.runProximity(options, targets, sink, stop);
}

wcl::DeviceList WindowsRadioBackend::runSearchPass(const wcl::ProximityOptions&, const wcl::StopSignal&) {
    return {};
}

std::chrono::milliseconds WindowsRadioBackend::passInterval(const wcl::ProximityOptions& options) {
    // A value below 1 is raised to 1: 0 gives 1 s, 5 gives 5 s.
    return std::chrono::seconds(std::max<int>(options.passIntervalSeconds, 1));
}

}  // namespace fernshade::win32
