/*
 * Connects the sender and the discovery to the presence test and the inquiry dialog. The
 * constructor installs handlers and the destructor removes them. onDevicesFound stores the
 * addresses of the latest pass, and isPhoneNear consumes them. A discovery result becomes dialog
 * entries or messages.
 */
#include "bluetooth/presence_polling.h"

#include <algorithm>
#include <cctype>

#include "bluetooth/stack_detection.h"

namespace fernshade {

bool sameAddress(const std::string& a, const std::string& b) {
    // Equal length, with letters equal ignoring case. Unlike the history's keys, separators must
    // match.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

bool FavoriteAddressList::isFavoriteAddress(const std::string& address) const {
    bool found = false;
    for (const std::string& favorite : addresses_) {
        if (sameAddress(address, favorite)) found = true;
    }
    return found;
}

PresencePolling::PresencePolling(wcl::ProximitySender& sender, wcl::BluetoothDiscovery& discovery,
                                 wcl::Host& host, const FavoriteAddresses& favorites, MessagePort& messages)
    : sender_(sender), discovery_(discovery), host_(host), favorites_(favorites), messages_(messages) {
    sender_.OnDevicesFound = [this](const wcl::DeviceList& devices) { onDevicesFound(devices); };
    discovery_.OnDiscoveryComplete = [this](const wcl::Radio& radio, const wcl::DeviceList* devices) {
        onDiscoveryComplete(radio, devices);
    };
}

PresencePolling::~PresencePolling() {
    sender_.OnDevicesFound = nullptr;
    discovery_.OnDiscoveryComplete = nullptr;
}

bool PresencePolling::startPhoneSearch() {
    const long result = sender_.start();
    // A sender already active counts as started, whatever start returned.
    return result == wcl::kSuccess || sender_.active();
}

void PresencePolling::stopPhoneSearch() {
    if (sender_.active()) sender_.stop();
}

int PresencePolling::isPhoneNear() {
    int result = 0;
    try {
        // With no chosen phones, the answer is 1.
        if (favorites_.empty()) return 1;
        if (foundCount_ <= 0) return 0;
        // The count is read once because a match zeroes it inside the loop. Zeroing consumes the
        // pass, so the next call returns 0 until a new pass arrives.
        const std::int16_t bound = foundCount_;
        for (std::int16_t i = 0; i < bound; ++i) {
            if (favorites_.isFavoriteAddress(foundAddresses_[static_cast<std::size_t>(i)])) {
                foundCount_ = 0;
                result = 1;
            }
        }
    } catch (...) {
        // A failing test still answers with what it had found.
    }
    return result;
}

void PresencePolling::onDevicesFound(const wcl::DeviceList& devices) {
    // At most kFoundCapacity addresses are kept; the rest of a larger pass is dropped.
    const long kept = std::min<long>(devices.count(), static_cast<long>(kFoundCapacity));
    for (long i = 0; i < kept; ++i) foundAddresses_[static_cast<std::size_t>(i)] = devices.item(i).address;
    foundCount_ = static_cast<std::int16_t>(kept);
}

bool PresencePolling::WCLDeviceDiscovery() {
    const wcl::Radio radio = WCLCreateRadio(bluetoothStack_);
    const long code = discovery_.discover(radio, kInquiryLength);
    host_.resultQuery(code);
    // A discovery still under way (kErrorBusy) brings its result to the dialog as well.
    return code == wcl::kSuccess || discovery_.running();
}

void PresencePolling::onDiscoveryComplete(const wcl::Radio& radio, const wcl::DeviceList* devices) {
    // Null devices means the discovery failed: the error message is shown and inquiryFailed is
    // called, not inquiryDone.
    if (!devices) {
        messages_.showMessage(kDiscoveryErrorMessage);
        if (inquiry_) inquiry_->inquiryFailed();
        return;
    }
    if (devices->count() == 0) messages_.showMessage(kNothingFoundMessage);
    for (long i = 0; i < devices->count(); ++i) {
        const wcl::Device& device = devices->item(i);
        long cod = 0;
        // A device whose class or name cannot be read still joins the dialog, with class 0 or
        // kUnknownDeviceName.
        if (device.classOfDevice(radio, cod) != wcl::kSuccess) cod = 0;
        std::string name;
        if (device.name(radio, name) != wcl::kSuccess) name = kUnknownDeviceName;
        if (inquiry_) inquiry_->addInquiryDevice(device.address, name, static_cast<std::int32_t>(cod));
    }
    if (inquiry_) inquiry_->inquiryDone();
}

}  // namespace fernshade
