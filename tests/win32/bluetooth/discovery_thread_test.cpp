// A discovery takes about ten seconds on a real radio. The thread that asks for
// it owns the program's keyboard hook and pumps the phone search dialog, so the
// inquiry must run elsewhere while that thread keeps answering its hook, and
// the result must come back to it.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

#include <gtest/gtest.h>

#include "bluetooth/presence_polling.h"
#include "bluetooth/win32/window_dispatcher.h"

namespace fernshade {
namespace {

std::atomic<int> hookCalls{0};

LRESULT CALLBACK countingHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) ++hookCalls;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void pressShift() {
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = VK_SHIFT;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// An inquiry that lasts until the test lets it end (or 5 s pass, so that a
// discovery run on the asking thread shows as a failure, not a hang).
class LongInquiry final : public wcl::RadioBackend {
public:
    long enumerateRadios(wcl::RadioList& list) override {
        list.add(wcl::Radio{wcl::kStackMicrosoft});
        return wcl::kSuccess;
    }
    long prepareDiscovery(const wcl::Radio&) override { return wcl::kSuccess; }
    std::optional<wcl::DeviceList> runDiscovery(const wcl::Radio&, std::uint8_t, const wcl::StopSignal&) override {
        std::unique_lock lock(mutex_);
        thread_ = std::this_thread::get_id();
        running_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return released_; });
        running_ = false;
        wcl::DeviceList devices;
        devices.add(wcl::Device{"00:1A:7D:DA:71:13", 0x5A020C, "Anna"});
        return devices;
    }
    long prepareProximity(const wcl::ProximityOptions&, const wcl::Radio&, const wcl::Radio&) override {
        return wcl::kErrorNotSupported;
    }
    wcl::DeviceList runSearchPass(const wcl::ProximityOptions&, const wcl::StopSignal&) override { return {}; }
    std::chrono::milliseconds passInterval(const wcl::ProximityOptions&) override { return {}; }

    bool running() {
        std::lock_guard lock(mutex_);
        return running_;
    }
    std::thread::id thread() {
        std::lock_guard lock(mutex_);
        return thread_;
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread::id thread_;
    bool running_ = false;
    bool released_ = false;
};

class RecordedInquiry final : public InquiryPort {
public:
    void addInquiryDevice(const std::string&, const std::string&, std::int32_t) override { ++devices; }
    void inquiryDone() override {
        done = true;
        doneOn = std::this_thread::get_id();
    }
    void inquiryFailed() override {}
    int devices = 0;
    bool done = false;
    std::thread::id doneOn;
};

class NoMessages final : public MessagePort {
public:
    void showMessage(const std::string&) override {}
};

// Runs the thread's messages until `until` holds or 10 s pass.
template <class Condition>
bool pumpUntil(Condition until) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!until()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

TEST(DiscoveryThread, TheAskingThreadKeepsAnsweringItsKeyboardHookUntilTheResultArrives) {
    LongInquiry radio;
    win32::WindowDispatcher ui;
    wcl::ProximitySender sender(radio, ui);
    wcl::BluetoothDiscovery discovery(radio, ui);
    wcl::Host host;
    FavoriteAddressList favorites;
    NoMessages messages;
    RecordedInquiry dialog;
    PresencePolling polling(sender, discovery, host, favorites, messages);
    polling.setBluetoothStack("Microsoft");
    polling.setInquiryDialog(&dialog);

    HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, countingHook, GetModuleHandleA(nullptr), 0);
    ASSERT_NE(hook, nullptr);
    ASSERT_TRUE(polling.doInquiry());

    // Keys typed meanwhile reach the hook through this thread.
    ASSERT_TRUE(pumpUntil([&] { return radio.running(); }));
    const int before = hookCalls;
    std::thread typist(pressShift);
    const bool answered = pumpUntil([&] { return hookCalls > before; });
    typist.join();
    EXPECT_TRUE(answered) << "the hook was not answered during the discovery";
    EXPECT_TRUE(radio.running()) << "the discovery ended before the hook was answered";
    EXPECT_FALSE(dialog.done);
    EXPECT_NE(radio.thread(), std::this_thread::get_id());

    radio.release();
    ASSERT_TRUE(pumpUntil([&] { return dialog.done; }));
    EXPECT_EQ(dialog.devices, 1);
    EXPECT_EQ(dialog.doneOn, std::this_thread::get_id());
    UnhookWindowsHookEx(hook);
}

// Quiet closures (passes that repeat the last one) must not wake the UI thread:
// they wait for the next wake or the program's tick, and the newest stands in
// for one still last in the queue.
TEST(WindowDispatcherQuiet, QuietClosuresWaitForAWakeOrTheTickAndTheNewestReplacesTheLast) {
    win32::WindowDispatcher ui;
    std::vector<std::string> ran;
    auto record = [&](std::string name) { return [&ran, name] { ran.push_back(name); }; };
    auto messageWaiting = [&] {
        MSG message;
        return PeekMessageA(&message, ui.hwnd(), 0, 0, PM_NOREMOVE) != FALSE;
    };

    std::thread worker([&] {
        ui.postQuiet(record("quiet 1"));
        ui.postQuiet(record("quiet 2"));
    });
    worker.join();
    EXPECT_FALSE(messageWaiting()) << "a quiet closure woke the UI thread";
    ui.runQueued();  // the tick
    EXPECT_EQ(ran, (std::vector<std::string>{"quiet 2"}));

    // Behind a loud closure it runs with that one's wake, in order; a loud one
    // between two quiet ones keeps both.
    ran.clear();
    std::thread poster([&] {
        ui.postQuiet(record("quiet 3"));
        ui.post(record("loud 1"));
        ui.postQuiet(record("quiet 4"));
        ui.postQuiet(record("quiet 5"));
    });
    poster.join();
    EXPECT_TRUE(messageWaiting());
    ASSERT_TRUE(pumpUntil([&] { return ran.size() >= 3; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"quiet 3", "loud 1", "quiet 5"}));
}

}  // namespace
}  // namespace fernshade
