// The Windows Bluetooth backend on a machine without a radio (Wine has no
// Bluetooth: BluetoothFindFirstRadio fails with 120). Each refusal is the
// backend's contract, and the program's no-Bluetooth path follows from it.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "bluetooth/presence_polling.h"
#include "bluetooth/stack_detection.h"
#include "bluetooth/win32/bluetooth_api.h"
#include "bluetooth/win32/sdp_pager.h"
#include "bluetooth/win32/window_dispatcher.h"
#include "bluetooth/win32/windows_radio_backend.h"

namespace fernshade {
namespace {

using win32::WindowsRadioBackend;

// Runs the UI thread's messages for a while, so that anything posted is raised.
void pumpFor(std::chrono::milliseconds duration) {
    // Messages of every window of this thread are taken until the deadline; the 10 ms sleep keeps
    // the loop from spinning between checks.
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
}

// Keeps each shown text, so a test can check that no message appeared.
class RecordedMessages final : public MessagePort {
public:
    void showMessage(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

// Counts devices and records completion or failure, so a test can tell that no inquiry callback
// ran at all.
class RecordedInquiry final : public InquiryPort {
public:
    void addInquiryDevice(const std::string&, const std::string&, std::int32_t) override { ++devices; }
    void inquiryDone() override { done = true; }
    void inquiryFailed() override { failed = true; }
    int devices = 0;
    bool done = false;
    bool failed = false;
};

TEST(WindowsBluetoothApi, FindsNoRadio) {
    EXPECT_FALSE(win32::bth::radioPresent());
    // The first member, the size, is set to the struct's own size.
    const win32::bth::FindRadioParams params{sizeof(win32::bth::FindRadioParams)};
    HANDLE radio = nullptr;
    // Without a radio, the find call returns no handle, sets the last error to
    // ERROR_CALL_NOT_IMPLEMENTED and leaves the out handle null.
    EXPECT_EQ(BluetoothFindFirstRadio(&params, &radio), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    EXPECT_EQ(radio, nullptr);
}

TEST(WindowsRadioBackend, EnumerationGivesTheWindowsError) {
    WindowsRadioBackend backend;
    wcl::RadioList list;
    // The backend hands back the Windows error code itself and adds no radio.
    EXPECT_EQ(backend.enumerateRadios(list), static_cast<long>(ERROR_CALL_NOT_IMPLEMENTED));
    EXPECT_EQ(list.count(), 0);

    // Through the component, as the program detects its stack: no Bluetooth.
    win32::WindowDispatcher ui;
    wcl::BluetoothDiscovery discovery(backend, ui);
    // The list is filled beforehand, so a count of 0 afterwards shows that the failed enumeration
    // emptied it.
    list.add(wcl::Radio{wcl::kStackMicrosoft});
    EXPECT_NE(discovery.enumRadios(list), wcl::kSuccess);
    EXPECT_EQ(list.count(), 0);
    std::string stack = "before";
    // The stack name is overwritten even though the search fails.
    EXPECT_EQ(WCLFindRadio(discovery, stack), kFalse16);
    EXPECT_EQ(stack, "No Bluetooth");
}

TEST(WindowsRadioBackend, ASenderWithoutRadioIsNotStartedAndRaisesNothing) {
    WindowsRadioBackend backend;
    win32::WindowDispatcher ui;
    wcl::ProximitySender sender(backend, ui);
    wcl::BluetoothDiscovery discovery(backend, ui);
    wcl::Host host;
    FavoriteAddressList favorites({"00:1A:7D:DA:71:13"});
    RecordedMessages messages;
    PresencePolling polling(sender, discovery, host, favorites, messages);
    int passes = 0;
    // Each search pass that finds devices would raise this; it stays at 0 through 300 ms of
    // pumping, so nothing was posted to the UI thread.
    sender.OnDevicesFound = [&](const wcl::DeviceList&) { ++passes; };

    WCLSetupProximity(sender, "Microsoft", polling);
    sender.setTargets({"00:1A:7D:DA:71:13"});
    // The sender refuses to start and stays inactive, with the same error that prepareDiscovery
    // gives.
    EXPECT_EQ(sender.start(), wcl::kErrorNotStarted);
    EXPECT_FALSE(sender.active());
    // The program then shows kSearchStartFailedMessage and ends.
    EXPECT_FALSE(polling.startPhoneSearch());
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(passes, 0);
    polling.stopPhoneSearch();  // harmless when never started
}

TEST(WindowsRadioBackend, ADiscoveryWithoutRadioIsRefusedAndNeverCompletes) {
    WindowsRadioBackend backend;
    // The backend refuses before any discovery is attempted.
    EXPECT_EQ(backend.prepareDiscovery(wcl::Radio{wcl::kStackMicrosoft}), wcl::kErrorNotStarted);

    win32::WindowDispatcher ui;
    wcl::ProximitySender sender(backend, ui);
    wcl::BluetoothDiscovery discovery(backend, ui);
    wcl::Host host;
    FavoriteAddressList favorites;
    RecordedMessages messages;
    RecordedInquiry dialog;
    PresencePolling polling(sender, discovery, host, favorites, messages);
    polling.setBluetoothStack("Microsoft");
    polling.setInquiryDialog(&dialog);

    // The refused discovery leaves nothing running, so no completion can be posted later.
    EXPECT_EQ(discovery.discover(wcl::Radio{wcl::kStackMicrosoft}, kInquiryLength), wcl::kErrorNotStarted);
    EXPECT_FALSE(discovery.running());
    // The dialog's request: refused, so no completion and no message; the
    // request's answer tells the dialog that no result will come.
    EXPECT_FALSE(polling.doInquiry());
    // Pumping gives any posted completion or message time to arrive; none must.
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(dialog.devices, 0);
    EXPECT_FALSE(dialog.done);
    EXPECT_FALSE(dialog.failed);
}

TEST(WindowsRadioBackend, InquiryLengthIsCappedAtTenSeconds) {
    struct Case {
        std::uint8_t requested;
        std::uint8_t run;
    };
    // A request of 0 runs 1 unit; 1 to 8 run as asked; anything above 8 runs 8, which at the
    // Bluetooth inquiry unit of 1.28 s is about 10.24 s.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{7, 7}, Case{8, 8}, Case{15, 8}, Case{48, 8}, Case{255, 8}}) {
        EXPECT_EQ(WindowsRadioBackend::inquiryUnits(c.requested), c.run) << int{c.requested};
    }
}

TEST(SdpPager, FindsTheRadioGoneRatherThanThePhoneAbsent) {
    win32::SdpPager pager;
    EXPECT_TRUE(pager.ready());  // Winsock starts
    // Without a radio, paging reports the radio gone, even for a string that is not an address,
    // rather than reporting the phone as absent.
    EXPECT_EQ(pager.page("00:1A:7D:DA:71:13"), PageResult::RadioGone);
    EXPECT_EQ(pager.page("no address"), PageResult::RadioGone);
}

}  // namespace
}  // namespace fernshade
