// The keyboard hook keeps answering while the user-interface thread is busy
// with a lock: the largest picture the cover accepts is loaded and a command
// line takes seconds to start. The hooks live on a thread of their own.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lockscreen/win32/keyblock_library.h"
#include "lockscreen/win32/picture.h"
#include "tests/win32/cover/cover_test_support.h"

namespace fernshade::win32 {
namespace {

using Clock = std::chrono::steady_clock;
using testing::windowsPath;

// A focused window that takes the typed keys and a hidden window that
// receives the library's notices, on a thread that always answers.
class Desk {
public:
    Desk() {
        thread_ = std::thread([this] { run(); });
        while (!ready_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Desk() {
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND notice() const { return notice_; }
    unsigned notices() const { return notices_.load(); }
    Clock::time_point lastNotice() const { return Clock::time_point(Clock::duration(lastNotice_.load())); }

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Desk*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (self && hwnd == self->notice_ && message == WM_CHAR) {
            self->lastNotice_ = Clock::now().time_since_epoch().count();
            ++self->notices_;
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    void run() {
        threadId_ = GetCurrentThreadId();
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        WNDCLASSA wc{};
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Fernshade.hookThreadTest";
        RegisterClassA(&wc);
        front_ = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "typing desk", WS_POPUP | WS_VISIBLE, 10, 10, 200,
                                 100, nullptr, nullptr, wc.hInstance, nullptr);
        notice_ = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance,
                                  nullptr);
        SetWindowLongPtrA(notice_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetForegroundWindow(front_);
        SetFocus(front_);
        ready_ = true;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        DestroyWindow(notice_);
        DestroyWindow(front_);
    }

    std::thread thread_;
    DWORD threadId_ = 0;
    HWND front_ = nullptr;
    HWND notice_ = nullptr;
    std::atomic<bool> ready_{false};
    std::atomic<unsigned> notices_{0};
    std::atomic<Clock::rep> lastNotice_{0};
};

void typeLetter() {
    INPUT keys[2]{};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = 'Q';
        key.ki.wScan = static_cast<WORD>(MapVirtualKeyA('Q', MAPVK_VK_TO_VSC));
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

// The largest file the cover loads: a 32-bit bitmap just under 64 MB.
std::string writeLargestPicture() {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "fernshade-largest.bmp";
    const std::int32_t width = 4096, height = 4095;
    const std::uint32_t pixels = static_cast<std::uint32_t>(width) * height * 4;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + pixels;
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biSizeImage = pixels;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    const std::vector<char> row(static_cast<std::size_t>(width) * 4, '\x40');
    for (std::int32_t y = 0; y < height; ++y) out.write(row.data(), static_cast<std::streamsize>(row.size()));
    return path;
}

TEST(HookThread, KeyboardHookAnswersWhileTheLockKeepsTheWindowThreadBusy) {
    const std::string picture = writeLargestPicture();
    ASSERT_LE(std::ifstream(picture, std::ios::binary | std::ios::ate).tellg(),
              static_cast<std::streamoff>(Picture::kMaxFileBytes));
    Desk desk;
    KeyblockLibrary hooks;
    ASSERT_EQ(hooks.load(windowsPath(KEYBLOCK_DLL_PATH)), KeyblockLibrary::LoadResult::Loaded);
    hooks.installHooks(desk.notice());
    ASSERT_NE(hooks.keyboardHook(), nullptr);
    EXPECT_NE(hooks.hookThreadId(), GetCurrentThreadId()) << "the hooks belong to a thread of their own";
    hooks.blockKey(true);

    // A typist presses a key every 100 ms and notes how long each took to
    // reach the hook, while this thread, the window thread, runs the lock.
    std::atomic<bool> typing{true};
    std::vector<double> delaysMs;
    unsigned unanswered = 0;
    std::thread typist([&] {
        while (typing.load()) {
            const unsigned before = desk.notices();
            const auto sent = Clock::now();
            typeLetter();
            const auto until = sent + std::chrono::seconds(2);
            while (desk.notices() == before && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (desk.notices() == before)
                ++unanswered;
            else
                delaysMs.push_back(std::chrono::duration<double, std::milli>(desk.lastNotice() - sent).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    const auto lockStarted = Clock::now();
    ComApartment com;
    Picture image;
    image.load(windowsPath(picture));  // the largest picture allowed
    Sleep(2500);                       // a command line that takes seconds to start
    const double lockMs = std::chrono::duration<double, std::milli>(Clock::now() - lockStarted).count();
    typing = false;
    typist.join();
    hooks.blockKey(false);
    hooks.release();
    DeleteFileA(picture.c_str());

    ASSERT_GE(delaysMs.size(), 5u);
    std::vector<double> sorted = delaysMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double slowest = sorted.back();
    std::printf("lock kept the window thread busy %.0f ms; %zu keys answered, %u lost; hook answers in ms:", lockMs,
                delaysMs.size(), unanswered);
    for (double delay : delaysMs) std::printf(" %.1f", delay);
    std::printf("\nmedian %.1f ms, slowest %.1f ms\n", median, slowest);
    EXPECT_EQ(unanswered, 0u);
    // The hook answers as it would with the window thread idle. A single late
    // answer on a loaded machine is the scheduler's; a hook waiting on the
    // window thread would be late for the whole lock.
    EXPECT_LT(median, 50.0);
    EXPECT_LT(slowest, lockMs / 2);
}

// Windows removes a hook that answered too late; the library notices and
// puts the hook back.
TEST(HookThread, AKeyboardHookRemovedBehindTheProgramsBackComesBack) {
    Desk desk;
    KeyblockLibrary hooks;
    ASSERT_EQ(hooks.load(windowsPath(KEYBLOCK_DLL_PATH)), KeyblockLibrary::LoadResult::Loaded);
    hooks.installHooks(desk.notice());
    hooks.blockKey(true);
    // As Windows does to a late hook. The hook thread puts a new one in place
    // now and then: the one removed is whichever is in place at that moment.
    HHOOK first = nullptr;
    for (int tries = 0; tries < 100 && !first; ++tries) {
        const HHOOK current = hooks.keyboardHook();
        if (current && UnhookWindowsHookEx(current)) first = current;
    }
    ASSERT_NE(first, nullptr);

    const auto until = Clock::now() + std::chrono::seconds(5);
    while (hooks.hooksReinstalled() == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(hooks.hooksReinstalled(), 1u);
    EXPECT_NE(hooks.keyboardHook(), first);

    // The hook in place again: typed keys reach it.
    const unsigned before = desk.notices();
    typeLetter();
    const auto answered = Clock::now() + std::chrono::seconds(3);
    while (desk.notices() == before && Clock::now() < answered)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(desk.notices(), before);
    hooks.blockKey(false);
}

// While the cover blocks keys, a hook Windows takes away is back within a
// locked tick: five removals in a row cost well under the second that a
// refresh once a second would need for each.
TEST(HookThread, WhileBlockedARemovedHookIsBackWithinATick) {
    Desk desk;
    KeyblockLibrary hooks;
    ASSERT_EQ(hooks.load(windowsPath(KEYBLOCK_DLL_PATH)), KeyblockLibrary::LoadResult::Loaded);
    hooks.installHooks(desk.notice());
    hooks.blockKey(true);
    const HHOOK installed = hooks.keyboardHook();
    const auto settled = Clock::now() + std::chrono::seconds(3);
    while (hooks.keyboardHook() == installed && Clock::now() < settled)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    constexpr unsigned kRemovals = 5;
    const unsigned before = hooks.hooksReinstalled();
    const auto started = Clock::now();
    unsigned removed = 0;
    for (int tries = 0; removed < kRemovals && tries < 100; ++tries) {
        // A refresh at that very moment has removed it already: try the new one.
        if (!UnhookWindowsHookEx(hooks.keyboardHook())) continue;
        ++removed;
        const auto until = Clock::now() + std::chrono::seconds(5);
        while (hooks.hooksReinstalled() < before + removed && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_GE(hooks.hooksReinstalled(), before + removed);
    }
    ASSERT_EQ(removed, kRemovals);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    std::printf("%u removed hooks back in %.0f ms\n", kRemovals, ms);
    EXPECT_LT(ms, 2500.0);
    const HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, hooks.hookThreadId());
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
    CloseHandle(thread);
    hooks.blockKey(false);
}

// While nothing is blocked the hook thread sleeps; a key event wakes it, and
// the hook is put back a second later, in case that event came too late.
TEST(HookThread, UnblockedTheHookIsPutBackAfterAKeyEvent) {
    Desk desk;
    KeyblockLibrary hooks;
    ASSERT_EQ(hooks.load(windowsPath(KEYBLOCK_DLL_PATH)), KeyblockLibrary::LoadResult::Loaded);
    hooks.installHooks(desk.notice());
    const HHOOK first = hooks.keyboardHook();
    ASSERT_NE(first, nullptr);

    typeLetter();
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (hooks.keyboardHook() == first && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(hooks.keyboardHook(), first);
    EXPECT_EQ(hooks.hooksReinstalled(), 0u);  // the old one was still in place
}

// A hook taken away while nothing was blocked is back as soon as keys are.
TEST(HookThread, AHookRemovedWhileUnblockedIsBackWhenTheBlockBegins) {
    Desk desk;
    KeyblockLibrary hooks;
    ASSERT_EQ(hooks.load(windowsPath(KEYBLOCK_DLL_PATH)), KeyblockLibrary::LoadResult::Loaded);
    hooks.installHooks(desk.notice());
    const HHOOK first = hooks.keyboardHook();
    ASSERT_TRUE(UnhookWindowsHookEx(first));

    hooks.blockKey(true);
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (hooks.hooksReinstalled() == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(hooks.hooksReinstalled(), 1u);
    EXPECT_NE(hooks.keyboardHook(), first);
    hooks.blockKey(false);
}

}  // namespace
}  // namespace fernshade::win32
