/*
 * Resolves the six Bluetooth search functions from bthprops.cpl at run time and forwards each
 * exported wrapper to them. The function table is filled once, in a function-local static, by
 * whichever thread calls first. When the library or one of its entries cannot be found, that
 * wrapper makes no call: it sets ERROR_PROC_NOT_FOUND and returns nullptr or FALSE.
 */
#include "bluetooth/win32/bluetooth_api.h"

#include "ui/win32/win32_support.h"

namespace fernshade::win32::bth {

namespace {

using FindFirstRadioFn = HANDLE(WINAPI*)(const FindRadioParams*, HANDLE*);
using FindNextFn = BOOL(WINAPI*)(HANDLE, HANDLE*);
using CloseFn = BOOL(WINAPI*)(HANDLE);
using FindFirstDeviceFn = HANDLE(WINAPI*)(const DeviceSearchParams*, DeviceInfo*);
using FindNextDeviceFn = BOOL(WINAPI*)(HANDLE, DeviceInfo*);

// A null member means that entry, or the whole library, could not be found.
struct Api {
    FindFirstRadioFn findFirstRadio = nullptr;
    FindNextFn findNextRadio = nullptr;
    CloseFn findRadioClose = nullptr;
    FindFirstDeviceFn findFirstDevice = nullptr;
    FindNextDeviceFn findNextDevice = nullptr;
    CloseFn findDeviceClose = nullptr;
};

template <class Fn>
Fn entry(HMODULE library, const char* name) {
    // A null library yields null without calling GetProcAddress. The result is cast through the
    // plain function-pointer type void(*)() before becoming Fn.
    return library ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(library, name))) : nullptr;
}

// Loaded once, by the first caller of any thread, and kept for the run.
const Api& api() {
    static const Api loaded = [] {
        // The module is never freed, so the resolved pointers stay valid for the whole run. If
        // loading fails, every entry stays null.
        const HMODULE library = LoadLibraryW(systemFile(L"bthprops.cpl").c_str());
        Api a;
        a.findFirstRadio = entry<FindFirstRadioFn>(library, "BluetoothFindFirstRadio");
        a.findNextRadio = entry<FindNextFn>(library, "BluetoothFindNextRadio");
        a.findRadioClose = entry<CloseFn>(library, "BluetoothFindRadioClose");
        a.findFirstDevice = entry<FindFirstDeviceFn>(library, "BluetoothFindFirstDevice");
        a.findNextDevice = entry<FindNextDeviceFn>(library, "BluetoothFindNextDevice");
        a.findDeviceClose = entry<CloseFn>(library, "BluetoothFindDeviceClose");
        return a;
    }();
    return loaded;
}

template <class Result>
Result missing(Result failure) {
    // The error is set so that callers reading GetLastError() see the same code for every missing
    // entry.
    SetLastError(ERROR_PROC_NOT_FOUND);
    return failure;
}

}  // namespace

HANDLE BluetoothFindFirstRadio(const FindRadioParams* params, HANDLE* radio) {
    // The out handle is cleared before anything else, so a missing entry leaves it null rather
    // than stale.
    if (radio) *radio = nullptr;
    return api().findFirstRadio ? api().findFirstRadio(params, radio) : missing<HANDLE>(nullptr);
}

BOOL BluetoothFindNextRadio(HANDLE find, HANDLE* radio) {
    return api().findNextRadio ? api().findNextRadio(find, radio) : missing<BOOL>(FALSE);
}

BOOL BluetoothFindRadioClose(HANDLE find) {
    return api().findRadioClose ? api().findRadioClose(find) : missing<BOOL>(FALSE);
}

HANDLE BluetoothFindFirstDevice(const DeviceSearchParams* params, DeviceInfo* info) {
    return api().findFirstDevice ? api().findFirstDevice(params, info) : missing<HANDLE>(nullptr);
}

BOOL BluetoothFindNextDevice(HANDLE find, DeviceInfo* info) {
    return api().findNextDevice ? api().findNextDevice(find, info) : missing<BOOL>(FALSE);
}

BOOL BluetoothFindDeviceClose(HANDLE find) {
    return api().findDeviceClose ? api().findDeviceClose(find) : missing<BOOL>(FALSE);
}

}  // namespace fernshade::win32::bth
