// The devices last seen around the computer and the presence test the
// protection tick asks; also the one-shot discovery of the phone search dialog.
// Everything here runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bluetooth/wcl.h"

namespace fernshade {

// Shown when the sender cannot be started; the program ends after it.
constexpr const char* kSearchStartFailedMessage =
    "Could not start Bluetooth PC solution search for phones, the program will terminate!\r\n\r\n"
    "Please make sure that Bluetooth is turned and restart program";
constexpr const char* kDiscoveryErrorMessage = "Discovery complete with error";
constexpr const char* kNothingFoundMessage = "Nothing found";
constexpr const char* kUnknownDeviceName = "Unknown Name ";
constexpr std::uint8_t kInquiryLength = 15;

// The chosen phones, as far as the presence test needs them.
class FavoriteAddresses {
public:
    virtual ~FavoriteAddresses() = default;
    virtual bool empty() const = 0;
    virtual bool isFavoriteAddress(const std::string& address) const = 0;
};

// Addresses equal without regard to letter case (ASCII).
bool sameAddress(const std::string& a, const std::string& b);

// Chosen phones held as a plain list of addresses.
class FavoriteAddressList final : public FavoriteAddresses {
public:
    explicit FavoriteAddressList(std::vector<std::string> addresses = {}) : addresses_(std::move(addresses)) {}
    bool empty() const override { return addresses_.empty(); }
    // Compares with every record, in order, without stopping early.
    bool isFavoriteAddress(const std::string& address) const override;

private:
    std::vector<std::string> addresses_;
};

// A message box with an OK button and the default title.
class MessagePort {
public:
    virtual ~MessagePort() = default;
    virtual void showMessage(const std::string& text) = 0;
};

// The phone search dialog's side of a discovery.
class InquiryPort {
public:
    virtual ~InquiryPort() = default;
    virtual void addInquiryDevice(const std::string& address, const std::string& name, std::int32_t cod) = 0;
    virtual void inquiryDone() = 0;
    // The discovery ended with an error, after its message was shown.
    virtual void inquiryFailed() = 0;
};

// Wires itself to the sender's and the discovery's events for its lifetime;
// the objects passed in must outlive it.
class PresencePolling {
public:
    static constexpr std::size_t kFoundCapacity = 101;

    PresencePolling(wcl::ProximitySender& sender, wcl::BluetoothDiscovery& discovery, wcl::Host& host,
                    const FavoriteAddresses& favorites, MessagePort& messages);
    ~PresencePolling();
    PresencePolling(const PresencePolling&) = delete;
    PresencePolling& operator=(const PresencePolling&) = delete;

    // The stack WCLDeviceDiscovery makes its radio for (set after detection).
    void setBluetoothStack(std::string stack) { bluetoothStack_ = std::move(stack); }
    // The phone search dialog, which receives every discovery's results for
    // as long as the program runs, shown or hidden; nullptr: none (the
    // messages are still shown).
    void setInquiryDialog(InquiryPort* dialog) { inquiry_ = dialog; }

    // false when the sender could neither start nor reports itself active: the
    // caller shows kSearchStartFailedMessage and ends the program.
    [[nodiscard]] bool startPhoneSearch();
    void stopPhoneSearch();

    // 1 when a chosen phone was in the last pass (consuming the pass) or no
    // phone is chosen, else 0.
    int isPhoneNear();

    // Keeps the first 101 devices of a larger pass.
    void onDevicesFound(const wcl::DeviceList& devices);

    // true when a discovery was started or one is already running, so that a
    // result will come; false when the request was refused.
    bool doInquiry() { return WCLDeviceDiscovery(); }
    bool WCLDeviceDiscovery();
    void onDiscoveryComplete(const wcl::Radio& radio, const wcl::DeviceList* devices);

    std::int16_t foundCount() const { return foundCount_; }
    const std::array<std::string, kFoundCapacity>& foundAddresses() const { return foundAddresses_; }
    void clearFoundCount() { foundCount_ = 0; }

private:
    wcl::ProximitySender& sender_;
    wcl::BluetoothDiscovery& discovery_;
    wcl::Host& host_;
    const FavoriteAddresses& favorites_;
    MessagePort& messages_;
    InquiryPort* inquiry_ = nullptr;
    std::string bluetoothStack_;
    std::array<std::string, kFoundCapacity> foundAddresses_;
    std::int16_t foundCount_ = 0;
};

}  // namespace fernshade
