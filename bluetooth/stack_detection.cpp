/*
 * Maps stack type codes to names and back, and picks the stack from the enumerated radios. It then
 * configures the proximity sender with fresh radios made from the stack name. That name is the
 * only link between detection and set-up.
 */
#include "bluetooth/stack_detection.h"

#include "bluetooth/presence_polling.h"

namespace fernshade {

const char* stackNameFor(std::int32_t stackType) {
    switch (stackType) {
        case wcl::kStackBlueSoleil: return "BlueSoleil";
        case wcl::kStackMicrosoft: return "Microsoft";
        case wcl::kStackToshiba: return "Toshiba";
        case wcl::kStackWidComm: return "WidComm";
        default: return "Unknown";
    }
}

std::int16_t WCLFindRadio(wcl::BluetoothDiscovery& discovery, std::string& bluetoothStack) {
    wcl::RadioList radios;
    if (discovery.enumRadios(radios) != wcl::kSuccess) {
        bluetoothStack = "No Bluetooth";
        return kFalse16;
    }
    std::string name;
    std::int16_t found = kFalse16;
    // Every iteration overwrites both name and found, so the last radio decides. A Microsoft radio
    // followed by one of type 9 gives "Unknown" and kFalse16; an empty list leaves the name "" and
    // kFalse16.
    for (long i = 0; i < radios.count(); ++i) {
        const std::int32_t stackType = radios.item(i).stackType;
        name = stackNameFor(stackType);
        found = (stackType >= wcl::kStackBlueSoleil && stackType <= wcl::kStackWidComm) ? kTrue16 : kFalse16;
    }
    bluetoothStack = name;
    return found;
}

wcl::Radio WCLCreateRadio(std::string_view bluetoothStack) {
    wcl::Radio radio;
    if (bluetoothStack == "Microsoft") radio.stackType = wcl::kStackMicrosoft;
    else if (bluetoothStack == "Toshiba") radio.stackType = wcl::kStackToshiba;
    else if (bluetoothStack == "WidComm") radio.stackType = wcl::kStackWidComm;
    return radio;
}

void WCLSetProximityOptions(wcl::ProximitySender& sender) {
    sender.setPagesAtOnce(1);
    sender.setInquiryEachPass(false);
    sender.setPassInterval(1);
    sender.setRememberPasses(3);
    sender.setPassTimeLimit(20);
    sender.setAbsentRetryPasses(7);
}

void WCLSetupProximity(wcl::ProximitySender& sender, std::string_view bluetoothStack,
                       PresencePolling& polling) {
    polling.clearFoundCount();
    WCLSetProximityOptions(sender);
    // Both radios are made anew from the name. A stack name WCLCreateRadio does not know, such as
    // "Unknown", therefore gives two radios of the default type 0.
    sender.setSecondRadio(WCLCreateRadio(bluetoothStack));
    sender.setFirstRadio(WCLCreateRadio(bluetoothStack));
    if (sender.active()) sender.stop();
}

}  // namespace fernshade
