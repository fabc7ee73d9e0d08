// A slow password check must not hold the low-level keyboard hook of its thread.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/win32/hook_friendly_check.h"

namespace fernshade::win32 {
namespace {

std::atomic<int> hookCalls{0};
std::atomic<bool> checking{false};
std::atomic<int> hookCallsWhileChecking{0};

LRESULT CALLBACK countingHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        ++hookCalls;
        if (checking) ++hookCallsWhileChecking;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A check that lasts until a key typed meanwhile has reached the hook: one that
// holds the hook never ends by itself, and gives up after ten seconds.
class SlowCheck final : public PasswordCheckPort {
public:
    bool waitForAKey = true;

    bool isUserPassword(const std::string& typed) override {
        checking = true;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitForAKey && hookCallsWhileChecking == 0 && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        checking = false;
        return typed == "right";
    }
};

void pressKey(WORD key) {
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = key;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

TEST(HookFriendlyCheck, AnswersWhileTheHookKeepsBeingCalledAndPostedMessagesWait) {
    HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, countingHook, GetModuleHandleA(nullptr), 0);
    ASSERT_NE(hook, nullptr);
    PostThreadMessageA(GetCurrentThreadId(), WM_APP + 9, 0, 0);

    SlowCheck slow;
    HookFriendlyCheck check(slow);
    std::thread typist([] {
        while (!checking) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pressKey(VK_SHIFT);
    });
    EXPECT_TRUE(check.isUserPassword("right"));
    typist.join();
    EXPECT_GE(hookCallsWhileChecking.load(), 1) << "the hook waited for the check";

    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_APP + 9, WM_APP + 9, PM_REMOVE))
        << "a posted message was taken from the queue during the check";
    slow.waitForAKey = false;
    EXPECT_FALSE(check.isUserPassword("wrong"));
    UnhookWindowsHookEx(hook);
}

}  // namespace
}  // namespace fernshade::win32
