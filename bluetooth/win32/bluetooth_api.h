// The few parts of the Windows Bluetooth API we use, declared here after
// Microsoft's documentation rather than taken from mingw-w64's Bluetooth
// headers, parts of which are wrong. Plus the owners of its handles.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstddef>

#include "ui/win32/win32_support.h"

namespace fernshade::win32::bth {

struct FindRadioParams {
    DWORD dwSize;
};

union DeviceAddress {
    ULONGLONG ullLong;  // the 48-bit address in the low bits
    BYTE rgBytes[6];
};

struct DeviceInfo {
    DWORD dwSize;
    DeviceAddress Address;
    ULONG ulClassofDevice;
    BOOL fConnected;
    BOOL fRemembered;
    BOOL fAuthenticated;
    SYSTEMTIME stLastSeen;
    SYSTEMTIME stLastUsed;
    WCHAR szName[248];
};

struct DeviceSearchParams {
    DWORD dwSize;
    BOOL fReturnAuthenticated;
    BOOL fReturnRemembered;
    BOOL fReturnUnknown;
    BOOL fReturnConnected;
    BOOL fIssueInquiry;
    UCHAR cTimeoutMultiplier;  // inquiry length in units of 1.28 s, 1 to 48
    HANDLE hRadio;             // nullptr: every radio
};

// The layouts the API expects, on both targets.
static_assert(offsetof(DeviceInfo, Address) == 8);
static_assert(offsetof(DeviceInfo, szName) == 64);
static_assert(sizeof(DeviceInfo) == 560);
static_assert(sizeof(DeviceSearchParams) == (sizeof(void*) == 8 ? 40 : 32));

using RadioFindHandle = HANDLE;
using DeviceFindHandle = HANDLE;

// The Bluetooth name space of the Winsock lookup calls.
constexpr DWORD kNameSpaceBluetooth = 16;
// The L2CAP protocol UUID: every service record of a phone names it, so an
// SDP search for it always finds something on a phone that answers.
constexpr GUID kL2capProtocolUuid = {0x00000100, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB}};

}  // namespace fernshade::win32::bth

namespace fernshade::win32::bth {

// The six calls of bthprops.cpl. The library is loaded from the system folder
// by its full path on first use, never imported: a bthprops.cpl put beside the
// program must not be the one that runs. Without it each call fails as
// Windows' own does without a radio (nothing found, ERROR_PROC_NOT_FOUND).
HANDLE BluetoothFindFirstRadio(const FindRadioParams* params, HANDLE* radio);
BOOL BluetoothFindNextRadio(HANDLE find, HANDLE* radio);
BOOL BluetoothFindRadioClose(HANDLE find);
HANDLE BluetoothFindFirstDevice(const DeviceSearchParams* params, DeviceInfo* info);
BOOL BluetoothFindNextDevice(HANDLE find, DeviceInfo* info);
BOOL BluetoothFindDeviceClose(HANDLE find);

using RadioHandle = OwnedHandle;
using RadioFind = Owned<HANDLE, BluetoothFindRadioClose>;
using DeviceFind = Owned<HANDLE, BluetoothFindDeviceClose>;
using ServiceLookup = Owned<HANDLE, WSALookupServiceEnd>;

}  // namespace fernshade::win32::bth

namespace fernshade::win32 {
using bth::BluetoothFindDeviceClose;
using bth::BluetoothFindFirstDevice;
using bth::BluetoothFindFirstRadio;
using bth::BluetoothFindNextDevice;
using bth::BluetoothFindNextRadio;
using bth::BluetoothFindRadioClose;
}  // namespace fernshade::win32

namespace fernshade::win32::bth {

// Whether Windows lists at least one radio now. Cheap: the pager asks before
// every page.
bool radioPresent();

}  // namespace fernshade::win32::bth
