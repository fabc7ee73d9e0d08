// Which PC Bluetooth stack drives the radio, and the proximity sender's
// set-up for it. Every radio the program hands to the Bluetooth layer is made
// here for the detected stack, never taken from the enumerated list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bluetooth/wcl.h"

namespace fernshade {

class PresencePolling;

// Truth values the program keeps as numbers.
constexpr std::int16_t kTrue16 = -1;
constexpr std::int16_t kFalse16 = 0;

// Shown when no usable stack was found; the program ends after it.
constexpr const char* kNoBluetoothMessage =
    "No PC Bluetooth solution was detected, the program will terminate!\r\n\r\n"
    "Please make sure that Bluetooth is turned and restart program";

// "BlueSoleil", "Microsoft", "Toshiba", "WidComm" for 0..3, else "Unknown".
const char* stackNameFor(std::int32_t stackType);

// Enumerates the radios; the last one decides. kTrue16 when it is of a known
// stack. Sets `bluetoothStack` to its name, to "No Bluetooth" when the
// enumeration fails, or to "" when there is no radio.
std::int16_t WCLFindRadio(wcl::BluetoothDiscovery& discovery, std::string& bluetoothStack);

// A new radio for the stack named (exact, case included); BlueSoleil and any
// other name keep the default type 0.
wcl::Radio WCLCreateRadio(std::string_view bluetoothStack);

// The sender's six fixed options.
void WCLSetProximityOptions(wcl::ProximitySender& sender);

// Once at start: clears the found count, sets the options and both radios, and
// stops the sender if it runs.
void WCLSetupProximity(wcl::ProximitySender& sender, std::string_view bluetoothStack,
                       PresencePolling& polling);

}  // namespace fernshade
