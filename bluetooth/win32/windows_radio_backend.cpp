#include "bluetooth/win32/windows_radio_backend.h"

#include <windows.h>

#include <utility>

// The few declarations we need from the Bluetooth API, made here rather than
// taken from mingw-w64's Bluetooth headers, parts of which are wrong.
extern "C" {
struct FernshadeFindRadioParams {
    DWORD dwSize;
};
using FernshadeRadioFind = HANDLE;
__declspec(dllimport) FernshadeRadioFind WINAPI BluetoothFindFirstRadio(const FernshadeFindRadioParams* params,
                                                                        HANDLE* radio);
__declspec(dllimport) BOOL WINAPI BluetoothFindNextRadio(FernshadeRadioFind find, HANDLE* radio);
__declspec(dllimport) BOOL WINAPI BluetoothFindRadioClose(FernshadeRadioFind find);
}

namespace fernshade::win32 {

namespace {

class RadioHandle {
public:
    RadioHandle() = default;
    RadioHandle(const RadioHandle&) = delete;
    RadioHandle& operator=(const RadioHandle&) = delete;
    ~RadioHandle() { reset(); }
    HANDLE* out() {
        reset();
        return &handle_;
    }
    void reset() {
        if (handle_) CloseHandle(std::exchange(handle_, nullptr));
    }

private:
    HANDLE handle_ = nullptr;
};

class RadioFind {
public:
    explicit RadioFind(FernshadeRadioFind find) : find_(find) {}
    RadioFind(const RadioFind&) = delete;
    RadioFind& operator=(const RadioFind&) = delete;
    ~RadioFind() {
        if (find_) BluetoothFindRadioClose(find_);
    }
    FernshadeRadioFind get() const { return find_; }

private:
    FernshadeRadioFind find_;
};

long enumerationError(DWORD error) {
    if (error == ERROR_NO_MORE_ITEMS) return wcl::kSuccess;
    return error != ERROR_SUCCESS ? static_cast<long>(error) : wcl::kErrorEnumerate;
}

}  // namespace

long WindowsRadioBackend::enumerateRadios(wcl::RadioList& list) {
    const FernshadeFindRadioParams params{sizeof(FernshadeFindRadioParams)};
    RadioHandle radio;
    const RadioFind find(BluetoothFindFirstRadio(&params, radio.out()));
    if (!find.get()) return enumerationError(GetLastError());
    do {
        list.add(wcl::Radio{wcl::kStackMicrosoft});
    } while (BluetoothFindNextRadio(find.get(), radio.out()));
    return enumerationError(GetLastError());
}

long WindowsRadioBackend::prepareDiscovery(const wcl::Radio&) { return wcl::kErrorNotSupported; }

std::optional<wcl::DeviceList> WindowsRadioBackend::runDiscovery(const wcl::Radio&, std::uint8_t,
                                                                 const wcl::StopSignal&) {
    return std::nullopt;
}

long WindowsRadioBackend::prepareProximity(const wcl::ProximityOptions&, const wcl::Radio&, const wcl::Radio&) {
    return wcl::kErrorNotSupported;
}

wcl::DeviceList WindowsRadioBackend::runSearchPass(const wcl::ProximityOptions&, const wcl::StopSignal&) {
    return {};
}

std::chrono::milliseconds WindowsRadioBackend::passInterval(const wcl::ProximityOptions& options) {
    return std::chrono::seconds(options.passIntervalSeconds);
}

}  // namespace fernshade::win32
