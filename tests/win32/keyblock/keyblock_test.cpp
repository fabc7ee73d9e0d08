// keyblock.dll driven the way the program drives it: loaded by path, its two
// hook procedures installed system-wide from a thread that owns a cover-like
// window and a hidden notice window, and real input typed with SendInput.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Under Wine a Unix path opens through drive Z:.
std::string dllPath()
{
    std::string path = KEYBLOCK_DLL_PATH;
    if (!path.empty() && path.front() == '/') {
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    return path;
}

struct Module {
    HMODULE handle = LoadLibraryA(dllPath().c_str());
    Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    ~Module()
    {
        if (handle != nullptr)
            FreeLibrary(handle);
    }
};

template <typename Fn>
Fn entry(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The library's interface as the program declares it.
struct Keyblock {
    using SetValues = LONG(WINAPI*)(HWND, HHOOK);
    using Flag = LONG(WINAPI*)(LONG);
    using Activity = LONG(WINAPI*)(SHORT*);
    using LastCursor = HCURSOR(WINAPI*)();

    explicit Keyblock(HMODULE module)
        : keyProc(entry<HOOKPROC>(module, "KeyProc")),
          mouseProc(entry<HOOKPROC>(module, "MouseProc")),
          setValuesKey(entry<SetValues>(module, "SetValuesKey")),
          setValuesMouse(entry<SetValues>(module, "SetValuesMouse")),
          blockKey(entry<Flag>(module, "BlockKey")),
          listenOnMouseNow(entry<Flag>(module, "listenOnMouseNow")),
          getActivity(entry<Activity>(module, "getActivity")),
          getLastCursor(entry<LastCursor>(module, "GetLastCursor"))
    {
    }

    bool complete() const
    {
        return keyProc && mouseProc && setValuesKey && setValuesMouse && blockKey &&
               listenOnMouseNow && getActivity && getLastCursor;
    }

    SHORT activity() const
    {
        SHORT seen = 0x1234;
        getActivity(&seen);
        return seen;
    }

    HOOKPROC keyProc;
    HOOKPROC mouseProc;
    SetValues setValuesKey;
    SetValues setValuesMouse;
    Flag blockKey;
    Flag listenOnMouseNow;
    Activity getActivity;
    LastCursor getLastCursor;
};

enum class Target { Cover, Notice };

struct Seen {
    Target target;
    UINT message;
    WPARAM wParam;
    DWORD tick;  // GetTickCount when the window had it
};

constexpr WORD kSentinelKey = VK_F24;
constexpr RECT kCoverRect{100, 100, 400, 400};

bool isKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_KEYUP ||
           message == WM_SYSKEYUP;
}

// A thread with a focused cover window and a hidden notice window, holding the
// two hooks and pumping messages, as the program's user-interface thread does.
// Everything the two windows receive is recorded for the test thread.
class HookDesk {
public:
    explicit HookDesk(const Keyblock& api, HMODULE module) : api_(api), module_(module)
    {
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
    }

    HookDesk(const HookDesk&) = delete;
    HookDesk& operator=(const HookDesk&) = delete;

    ~HookDesk()
    {
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }

    bool ready() const { return cover_ != nullptr && keyboardHook_ != nullptr && mouseHook_ != nullptr; }
    HWND cover() const { return cover_; }
    HWND notice() const { return notice_; }
    HHOOK keyboardHook() const { return keyboardHook_; }
    HHOOK mouseHook() const { return mouseHook_; }

    // Input is handled in order, so once the cover has seen a marker key
    // released, everything typed before it has been through the hooks.
    bool settle()
    {
        const std::size_t before = count(Target::Cover, WM_KEYUP, kSentinelKey);
        sendKeys({kSentinelKey});
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] {
            return countLocked(Target::Cover, WM_KEYUP, kSentinelKey) > before;
        });
    }

    bool waitFor(Target target, UINT message, std::size_t atLeast,
                 std::chrono::milliseconds patience = std::chrono::seconds(5))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [&] {
            return std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) {
                       return s.target == target && s.message == message;
                   }) >= static_cast<std::ptrdiff_t>(atLeast);
        });
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        seen_.clear();
    }

    std::size_t count(Target target, UINT message, WPARAM wParam) const
    {
        std::lock_guard lock(mutex_);
        return countLocked(target, message, wParam);
    }

    std::size_t count(Target target, UINT message) const
    {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) {
            return s.target == target && s.message == message;
        }));
    }

    // When each of these messages reached its window, in order.
    std::vector<DWORD> ticksOf(Target target, UINT message) const
    {
        std::lock_guard lock(mutex_);
        std::vector<DWORD> ticks;
        for (const Seen& s : seen_)
            if (s.target == target && s.message == message)
                ticks.push_back(s.tick);
        return ticks;
    }

    // Virtual-key codes of the key-downs (or key-ups) that reached the cover.
    std::vector<WPARAM> coverKeys(bool downs) const
    {
        std::lock_guard lock(mutex_);
        std::vector<WPARAM> keys;
        for (const Seen& s : seen_) {
            const bool down = s.message == WM_KEYDOWN || s.message == WM_SYSKEYDOWN;
            const bool up = s.message == WM_KEYUP || s.message == WM_SYSKEYUP;
            if (s.target == Target::Cover && s.wParam != kSentinelKey && (downs ? down : up))
                keys.push_back(s.wParam);
        }
        return keys;
    }

    std::vector<WPARAM> noticeCharacters() const
    {
        std::lock_guard lock(mutex_);
        std::vector<WPARAM> chars;
        for (const Seen& s : seen_)
            if (s.target == Target::Notice && s.message == WM_CHAR)
                chars.push_back(s.wParam);
        return chars;
    }

    // Presses the keys in order and releases them in reverse, as a chord.
    static void sendKeys(const std::vector<WORD>& chord)
    {
        std::vector<INPUT> inputs;
        for (WORD vk : chord)
            inputs.push_back(key(vk, true));
        for (auto it = chord.rbegin(); it != chord.rend(); ++it)
            inputs.push_back(key(*it, false));
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    }

    static void sendKey(WORD vk, bool down)
    {
        INPUT input = key(vk, down);
        SendInput(1, &input, sizeof(INPUT));
    }

    static void moveMouseTo(int x, int y) { sendMouse(x, y, MOUSEEVENTF_MOVE); }

    static void clickAt(int x, int y)
    {
        sendMouse(x, y, MOUSEEVENTF_MOVE);
        sendMouse(x, y, MOUSEEVENTF_LEFTDOWN);
        sendMouse(x, y, MOUSEEVENTF_LEFTUP);
    }

private:
    static INPUT key(WORD vk, bool down)
    {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
        if (vk == VK_LWIN || vk == VK_RWIN || vk == VK_APPS || (vk >= VK_BROWSER_BACK && vk <= VK_LAUNCH_APP2))
            input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        if (!down)
            input.ki.dwFlags |= KEYEVENTF_KEYUP;
        return input;
    }

    static void sendMouse(int x, int y, DWORD flags)
    {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof(INPUT));
    }

    std::size_t countLocked(Target target, UINT message, WPARAM wParam) const
    {
        return static_cast<std::size_t>(std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) {
            return s.target == target && s.message == message && s.wParam == wParam;
        }));
    }

    void record(Target target, UINT message, WPARAM wParam)
    {
        {
            std::lock_guard lock(mutex_);
            seen_.push_back({target, message, wParam, GetTickCount()});
        }
        changed_.notify_all();
    }

    static LRESULT CALLBACK coverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
    {
        auto* self = reinterpret_cast<HookDesk*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self != nullptr && (isKeyMessage(message) || message == WM_CHAR || message == WM_SYSCHAR ||
                                message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN)) {
            self->record(Target::Cover, message, wParam);
            // Keys must not reach DefWindowProc: Alt+F4 would close the window.
            return 0;
        }
        if (message == WM_SYSCOMMAND)
            return 0;
        return DefWindowProcA(window, message, wParam, lParam);
    }

    static LRESULT CALLBACK noticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
    {
        auto* self = reinterpret_cast<HookDesk*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self != nullptr && (message == WM_CHAR || message == WM_MOUSEMOVE)) {
            self->record(Target::Notice, message, wParam);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    void run()
    {
        threadId_ = GetCurrentThreadId();
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // make the queue before anyone posts

        const HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA coverClass{};
        coverClass.lpfnWndProc = coverProc;
        coverClass.hInstance = instance;
        coverClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        coverClass.lpszClassName = "KeyblockTestCover";
        RegisterClassA(&coverClass);
        WNDCLASSA noticeClass = coverClass;
        noticeClass.lpfnWndProc = noticeProc;
        noticeClass.lpszClassName = "KeyblockTestNotice";
        RegisterClassA(&noticeClass);

        cover_ = CreateWindowExA(WS_EX_TOPMOST, "KeyblockTestCover", "keyblock test cover", WS_POPUP | WS_VISIBLE,
                                 kCoverRect.left, kCoverRect.top, kCoverRect.right - kCoverRect.left,
                                 kCoverRect.bottom - kCoverRect.top, nullptr, nullptr, instance, nullptr);
        notice_ = CreateWindowExA(0, "KeyblockTestNotice", "", WS_CHILD, 0, 0, 255, 255, cover_, nullptr, instance,
                                  nullptr);
        SetWindowLongPtrA(cover_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrA(notice_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetForegroundWindow(cover_);
        SetFocus(cover_);

        keyboardHook_ = SetWindowsHookExA(WH_KEYBOARD_LL, api_.keyProc, module_, 0);
        mouseHook_ = SetWindowsHookExA(WH_MOUSE, api_.mouseProc, module_, 0);
        {
            std::lock_guard lock(mutex_);
            started_ = true;
        }
        changed_.notify_all();

        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }

        if (mouseHook_ != nullptr)
            UnhookWindowsHookEx(mouseHook_);
        if (keyboardHook_ != nullptr)
            UnhookWindowsHookEx(keyboardHook_);
        DestroyWindow(cover_);
        UnregisterClassA("KeyblockTestCover", instance);
        UnregisterClassA("KeyblockTestNotice", instance);
    }

    const Keyblock& api_;
    HMODULE module_;
    std::thread thread_;
    DWORD threadId_ = 0;
    HWND cover_ = nullptr;
    HWND notice_ = nullptr;
    HHOOK keyboardHook_ = nullptr;
    HHOOK mouseHook_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    std::vector<Seen> seen_;
};

// --- the library as a file ---------------------------------------------------

TEST(KeyblockLibrary, ExportsTheEightUndecoratedNames)
{
    Module library;
    ASSERT_NE(library.handle, nullptr) << "cannot load " << dllPath();
    for (const char* name : {"KeyProc", "MouseProc", "SetValuesKey", "SetValuesMouse", "BlockKey",
                             "listenOnMouseNow", "getActivity", "GetLastCursor"})
        EXPECT_NE(GetProcAddress(library.handle, name), nullptr) << name;

    // A stdcall name left decorated would not be found by the plain name.
    for (const char* name : {"KeyProc@12", "_KeyProc@12", "MouseProc@12", "SetValuesKey@8", "SetValuesMouse@8",
                             "BlockKey@4", "listenOnMouseNow@4", "getActivity@4", "GetLastCursor@0",
                             "_GetLastCursor@0"})
        EXPECT_EQ(GetProcAddress(library.handle, name), nullptr) << name;
}

// The mouse hook runs in other processes: its state must be one copy for the
// logon session, and none for the rest of the computer. A section shared by
// the PE header would be one for every session; the state lives in a mapping
// named in the session's own namespace instead.
TEST(KeyblockLibrary, KeepsItsStateInTheSessionsNamespaceOnly)
{
    Module library;
    ASSERT_NE(library.handle, nullptr);
    const auto* base = reinterpret_cast<const BYTE*>(library.handle);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
        EXPECT_EQ(section->Characteristics & IMAGE_SCN_MEM_SHARED, 0u)
            << "section " << std::string(reinterpret_cast<const char*>(section->Name), 8) << " is shared";

    const char* name = sizeof(void*) == 8 ? "Fernshade.keyblock.state.64" : "Fernshade.keyblock.state.32";
    HANDLE local = OpenFileMappingA(FILE_MAP_READ, FALSE, (std::string("Local\\") + name).c_str());
    EXPECT_NE(local, nullptr) << "no state in the session's namespace";
    if (local != nullptr)
        CloseHandle(local);
    HANDLE global = OpenFileMappingA(FILE_MAP_READ, FALSE, (std::string("Global\\") + name).c_str());
    EXPECT_EQ(global, nullptr) << "the state is reachable from every session";
    if (global != nullptr)
        CloseHandle(global);
}

// The mouse hook reads the flags inside other programs: a flag set in one
// process must be what the library sees in another. The test runs itself
// again as the other process, which checks and flips the flags.
TEST(KeyblockLibrary, FlagsAreOneForAllProcesses)
{
    constexpr const char* kChildRole = "KEYBLOCK_TEST_OTHER_PROCESS";
    Module library;
    ASSERT_NE(library.handle, nullptr);
    const Keyblock api(library.handle);
    ASSERT_TRUE(api.complete());

    if (GetEnvironmentVariableA(kChildRole, nullptr, 0) != 0) {
        EXPECT_EQ(api.blockKey(0), -1) << "blocking set by the first process is not seen";
        EXPECT_EQ(api.listenOnMouseNow(-1), 0);
        return;
    }

    api.blockKey(-1);
    api.listenOnMouseNow(0);
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self + "\" --gtest_filter=KeyblockLibrary.FlagsAreOneForAllProcesses";
    SetEnvironmentVariableA(kChildRole, "1");
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &child);
    SetEnvironmentVariableA(kChildRole, nullptr);
    ASSERT_TRUE(started) << GetLastError();
    const DWORD waited = WaitForSingleObject(child.hProcess, 60000);
    DWORD exitCode = 1;
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(exitCode, 0u) << "the other process saw other flags";
    EXPECT_EQ(api.blockKey(0), 0) << "blocking cleared by the other process is still on here";
    EXPECT_EQ(api.listenOnMouseNow(0), -1) << "listening set by the other process is not seen here";
}

// --- the library at work -----------------------------------------------------

class KeyblockHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(library_.handle, nullptr) << "cannot load " << dllPath();
        ASSERT_TRUE(api_.complete());
        desk_ = std::make_unique<HookDesk>(api_, library_.handle);
        ASSERT_TRUE(desk_->ready()) << "hooks or windows could not be made";
        api_.setValuesKey(desk_->notice(), desk_->keyboardHook());
        api_.setValuesMouse(desk_->notice(), desk_->mouseHook());
        api_.blockKey(0);
        api_.listenOnMouseNow(0);
        api_.activity();
        ASSERT_EQ(GetForegroundWindow(), desk_->cover()) << "the test window did not get the keyboard";
        ASSERT_TRUE(desk_->settle()) << "typed keys do not reach the test window";
        desk_->clear();
    }

    void TearDown() override
    {
        if (api_.complete()) {
            api_.blockKey(0);
            api_.listenOnMouseNow(0);
        }
        desk_.reset();
    }

    // A fresh spot inside the cover for every move, so none is a no-op.
    POINT nextSpot()
    {
        spot_ = (spot_ + 7) % 200;
        return {kCoverRect.left + 50 + spot_, kCoverRect.top + 50 + spot_ / 2};
    }

    Module library_;
    Keyblock api_{library_.handle};
    std::unique_ptr<HookDesk> desk_;
    int spot_ = 0;
};

struct Combination {
    const char* name;
    std::vector<WORD> keys;     // pressed in order, released in reverse
    std::vector<WORD> blocked;  // the ones that must not reach the cover while blocking
};

void PrintTo(const Combination& c, std::ostream* os) { *os << c.name; }

class KeyCombinations : public KeyblockHooks, public ::testing::WithParamInterface<Combination> {
protected:
    // One burst, as a fast typist or a remote tool delivers it.
    void type(const std::vector<WORD>& keys)
    {
        HookDesk::sendKeys(keys);
        ASSERT_TRUE(desk_->settle());
    }

    static std::vector<WPARAM> sorted(std::vector<WPARAM> keys)
    {
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

TEST_P(KeyCombinations, ReachTheCoverUnlessBlockingSwallowsThem)
{
    const Combination& c = GetParam();
    std::vector<WPARAM> all(c.keys.begin(), c.keys.end());
    std::vector<WPARAM> passing;
    for (WORD vk : c.keys)
        if (std::find(c.blocked.begin(), c.blocked.end(), vk) == c.blocked.end())
            passing.push_back(vk);

    type(c.keys);
    EXPECT_EQ(sorted(desk_->coverKeys(true)), sorted(all)) << "blocking off: every key-down arrives";
    EXPECT_EQ(sorted(desk_->coverKeys(false)), sorted(all)) << "blocking off: every key-up arrives";

    desk_->clear();
    api_.blockKey(-1);
    type(c.keys);
    EXPECT_EQ(sorted(desk_->coverKeys(true)), sorted(passing)) << "blocking on: key-downs";
    // A swallowed key-down takes its key-up with it; the rest are released normally.
    EXPECT_EQ(sorted(desk_->coverKeys(false)), sorted(passing)) << "blocking on: key-ups";
    for (WORD vk : c.keys)
        EXPECT_EQ(GetAsyncKeyState(vk) & 0x8000, 0) << "key " << vk << " left held";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCombinations,
    ::testing::Values(
        Combination{"AltTab", {VK_MENU, VK_TAB}, {VK_TAB}},
        Combination{"AltShiftTab", {VK_MENU, VK_SHIFT, VK_TAB}, {VK_TAB}},
        Combination{"CtrlAltTab", {VK_CONTROL, VK_MENU, VK_TAB}, {VK_TAB}},
        Combination{"AltEsc", {VK_MENU, VK_ESCAPE}, {VK_ESCAPE}},
        Combination{"CtrlEsc", {VK_CONTROL, VK_ESCAPE}, {VK_ESCAPE}},
        Combination{"CtrlShiftEsc", {VK_CONTROL, VK_SHIFT, VK_ESCAPE}, {VK_ESCAPE}},
        Combination{"AltF4", {VK_MENU, VK_F4}, {VK_F4}},
        Combination{"AltF6", {VK_MENU, VK_F6}, {VK_F6}},
        Combination{"AltSpace", {VK_MENU, VK_SPACE}, {VK_SPACE}},
        Combination{"LeftWindows", {VK_LWIN}, {VK_LWIN}},
        Combination{"RightWindows", {VK_RWIN}, {VK_RWIN}},
        Combination{"Applications", {VK_APPS}, {VK_APPS}},
        Combination{"WindowsR", {VK_LWIN, 'R'}, {VK_LWIN}},
        Combination{"WindowsD", {VK_RWIN, 'D'}, {VK_RWIN}},
        Combination{"BrowserHome", {VK_BROWSER_HOME}, {VK_BROWSER_HOME}},
        Combination{"LaunchMail", {VK_LAUNCH_MAIL}, {VK_LAUNCH_MAIL}},
        Combination{"Letter", {'Q'}, {}},
        Combination{"ShiftLetter", {VK_SHIFT, 'P'}, {}},
        Combination{"Digit", {'7'}, {}},
        Combination{"Enter", {VK_RETURN}, {}},
        Combination{"Backspace", {VK_BACK}, {}},
        Combination{"EscapeAlone", {VK_ESCAPE}, {}},
        Combination{"TabAlone", {VK_TAB}, {}},
        Combination{"SpaceAlone", {VK_SPACE}, {}},
        Combination{"F4Alone", {VK_F4}, {}},
        Combination{"CtrlA", {VK_CONTROL, 'A'}, {}},
        Combination{"CtrlAltLetter", {VK_CONTROL, VK_MENU, 'Q'}, {}}),
    [](const ::testing::TestParamInfo<Combination>& info) { return std::string(info.param.name); });

// Switching blocking while a key is held must not leave Windows with a key
// it thinks is still down, or with a release it never saw pressed.
TEST_F(KeyblockHooks, AKeyUpFollowsItsOwnKeyDownAcrossASwitch)
{
    HookDesk::sendKey(VK_LWIN, true);
    ASSERT_TRUE(desk_->settle());
    api_.blockKey(-1);
    HookDesk::sendKey(VK_LWIN, false);
    ASSERT_TRUE(desk_->settle());
    EXPECT_EQ(desk_->coverKeys(true), std::vector<WPARAM>{VK_LWIN});
    EXPECT_EQ(desk_->coverKeys(false), std::vector<WPARAM>{VK_LWIN}) << "the release was swallowed";
    EXPECT_EQ(GetAsyncKeyState(VK_LWIN) & 0x8000, 0);

    desk_->clear();
    HookDesk::sendKey(VK_LWIN, true);
    ASSERT_TRUE(desk_->settle());
    api_.blockKey(0);
    HookDesk::sendKey(VK_LWIN, false);
    ASSERT_TRUE(desk_->settle());
    EXPECT_TRUE(desk_->coverKeys(true).empty());
    EXPECT_TRUE(desk_->coverKeys(false).empty()) << "a release arrived for a press that never did";

    // Once released, the key is judged afresh.
    HookDesk::sendKeys({VK_LWIN});
    ASSERT_TRUE(desk_->settle());
    EXPECT_EQ(desk_->coverKeys(true), std::vector<WPARAM>{VK_LWIN});
}

TEST_F(KeyblockHooks, HookProceduresPassOnNegativeCodesUntouched)
{
    api_.blockKey(-1);
    KBDLLHOOKSTRUCT windows{};
    windows.vkCode = VK_LWIN;
    EXPECT_EQ(api_.keyProc(-1, WM_KEYDOWN, reinterpret_cast<LPARAM>(&windows)), 0);
    EXPECT_EQ(api_.keyProc(HC_ACTION, WM_KEYDOWN, reinterpret_cast<LPARAM>(&windows)), 1);
    EXPECT_EQ(api_.keyProc(HC_ACTION, WM_KEYUP, reinterpret_cast<LPARAM>(&windows)), 1);
    // No structure at all is passed on rather than read.
    EXPECT_EQ(api_.keyProc(HC_ACTION, WM_KEYDOWN, 0), 0);
    EXPECT_EQ(api_.mouseProc(HC_ACTION, WM_LBUTTONDOWN, 0), 0);
}

// Windows' own key state may lag the hook in a burst of input; the hook goes
// by the key events it has seen itself. Fed directly, nothing else moves.
TEST_F(KeyblockHooks, ModifiersAreJudgedByTheEventsTheHookSaw)
{
    api_.blockKey(-1);
    api_.listenOnMouseNow(-1);
    const auto feed = [&](DWORD vk, bool down) {
        KBDLLHOOKSTRUCT key{};
        key.vkCode = vk;
        key.scanCode = MapVirtualKeyA(vk, MAPVK_VK_TO_VSC);
        return api_.keyProc(HC_ACTION, down ? WM_SYSKEYDOWN : WM_KEYUP, reinterpret_cast<LPARAM>(&key));
    };

    ASSERT_EQ(GetAsyncKeyState(VK_MENU) & 0x8000, 0);
    EXPECT_EQ(feed(VK_LMENU, true), 0);
    EXPECT_EQ(feed(VK_TAB, true), 1) << "Alt+Tab with no Alt flag and no Alt in Windows' state";
    EXPECT_EQ(feed(VK_TAB, false), 1);
    EXPECT_EQ(feed(VK_LMENU, false), 0);
    EXPECT_EQ(feed(VK_TAB, true), 0) << "Alt was released";
    EXPECT_EQ(feed(VK_TAB, false), 0);

    EXPECT_EQ(feed(VK_RSHIFT, true), 0);
    EXPECT_EQ(feed('B', true), 0);
    EXPECT_EQ(feed('B', false), 0);
    EXPECT_EQ(feed(VK_RSHIFT, false), 0);
    EXPECT_EQ(feed('B', true), 0);
    EXPECT_EQ(feed('B', false), 0);
    ASSERT_TRUE(desk_->waitFor(Target::Notice, WM_CHAR, 3));
    EXPECT_EQ(desk_->noticeCharacters(), (std::vector<WPARAM>{'\t', 'B', 'b'}));
}

struct NoticeMode {
    const char* name;
    LONG listen;
    LONG block;
    bool notices;
};

void PrintTo(const NoticeMode& m, std::ostream* os) { *os << m.name; }

class HookWindowNotices : public KeyblockHooks, public ::testing::WithParamInterface<NoticeMode> {};

TEST_P(HookWindowNotices, ArriveOnlyWhileListeningOrBlocking)
{
    const NoticeMode& mode = GetParam();
    api_.listenOnMouseNow(mode.listen);
    api_.blockKey(mode.block);

    HookDesk::sendKeys({'A'});
    HookDesk::sendKeys({VK_SHIFT, 'A'});
    HookDesk::sendKeys({VK_RETURN});
    for (int i = 0; i < 3; ++i) {
        const POINT at = nextSpot();
        HookDesk::moveMouseTo(at.x, at.y);
    }
    ASSERT_TRUE(desk_->settle());
    ASSERT_GT(desk_->count(Target::Cover, WM_MOUSEMOVE), 0u) << "the mouse never moved over the cover";

    if (mode.notices) {
        EXPECT_EQ(desk_->noticeCharacters(), (std::vector<WPARAM>{'a', 'A', '\r'}));
        EXPECT_GE(desk_->count(Target::Notice, WM_MOUSEMOVE), 1u);
    } else {
        EXPECT_TRUE(desk_->noticeCharacters().empty());
        EXPECT_EQ(desk_->count(Target::Notice, WM_MOUSEMOVE), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HookWindowNotices,
                         ::testing::Values(NoticeMode{"Off", 0, 0, false}, NoticeMode{"Listening", -1, 0, true},
                                           NoticeMode{"Blocking", 0, -1, true},
                                           NoticeMode{"ListeningAndBlocking", -1, -1, true},
                                           // Any nonzero 16-bit value is on.
                                           NoticeMode{"ListeningAsOne", 1, 0, true}),
                         [](const ::testing::TestParamInfo<NoticeMode>& info) { return std::string(info.param.name); });

TEST_F(KeyblockHooks, SwallowedKeysSendNoCharacter)
{
    api_.blockKey(-1);
    HookDesk::sendKeys({VK_MENU, VK_SPACE});
    HookDesk::sendKeys({VK_LWIN});
    ASSERT_TRUE(desk_->settle());
    EXPECT_TRUE(desk_->noticeCharacters().empty());
}

TEST_F(KeyblockHooks, MouseMoveNoticesAreThrottled)
{
    api_.listenOnMouseNow(-1);
    // Bursts of moves, each after a quiet spell longer than the throttle's 100 ms. The hook
    // sees a move after it was sent and before the cover has it, so a burst whose last move
    // reached the cover within 100 ms of the first send went through the hook within 100 ms:
    // one notice, whatever the number of moves. A slower burst (a busy machine) proves
    // nothing and is tried again; no speed is assumed.
    int judged = 0;
    for (int burst = 0; burst < 30 && judged < 2; ++burst) {
        Sleep(150);  // the quiet spell: time the throttle counts, not a wait for an event
        desk_->clear();
        const DWORD sent = GetTickCount();
        for (int i = 0; i < 4; ++i) {
            const POINT at = nextSpot();
            HookDesk::moveMouseTo(at.x, at.y);
            Sleep(2);  // keeps a busy X server from merging the moves into one
        }
        ASSERT_TRUE(desk_->settle());
        const std::vector<DWORD> moves = desk_->ticksOf(Target::Cover, WM_MOUSEMOVE);
        if (moves.size() < 2 || moves.back() - sent >= 100)
            continue;
        ++judged;
        EXPECT_EQ(desk_->count(Target::Notice, WM_MOUSEMOVE), 1u)
            << moves.size() << " moves within " << moves.back() - sent << " ms";
    }
    ASSERT_GE(judged, 1) << "no burst of moves reached the cover within 100 ms";

    // After a quiet spell the next move is reported again.
    const std::size_t notices = desk_->count(Target::Notice, WM_MOUSEMOVE);
    Sleep(250);
    const POINT at = nextSpot();
    HookDesk::moveMouseTo(at.x, at.y);
    ASSERT_TRUE(desk_->settle());
    EXPECT_EQ(desk_->count(Target::Notice, WM_MOUSEMOVE), notices + 1);
}

TEST_F(KeyblockHooks, ActivityIsReportedOnceWhileListening)
{
    api_.listenOnMouseNow(-1);
    EXPECT_EQ(api_.activity(), 0) << "nothing typed yet";

    HookDesk::sendKeys({'K'});
    ASSERT_TRUE(desk_->settle());
    EXPECT_NE(api_.activity(), 0);
    EXPECT_EQ(api_.activity(), 0) << "the report clears the flag";

    // Waited for without the marker key, which would count as activity itself.
    const POINT at = nextSpot();
    HookDesk::moveMouseTo(at.x, at.y);
    ASSERT_TRUE(desk_->waitFor(Target::Cover, WM_MOUSEMOVE, 1));
    EXPECT_NE(api_.activity(), 0) << "a mouse move by itself is activity";

    // Asked without a place for the answer: nothing is lost for the next call.
    HookDesk::sendKeys({'K'});
    ASSERT_TRUE(desk_->settle());
    EXPECT_EQ(api_.getActivity(nullptr), 0);
    EXPECT_NE(api_.activity(), 0);
}

// Windows' own lock leaves listening off while the user works on afterwards:
// that work is activity all the same, or the inactivity lock would come
// while the user types.
TEST_F(KeyblockHooks, ActivityIsCountedWhetherListeningOrNot)
{
    api_.activity();  // whatever the set-up typed
    HookDesk::sendKeys({'K'});
    ASSERT_TRUE(desk_->settle());
    EXPECT_NE(api_.activity(), 0) << "a key while not listening";
    EXPECT_EQ(api_.activity(), 0) << "the report clears the flag";

    // Waited for without the marker key, which would count as activity itself.
    // Not the first spot: an earlier test may have left the mouse there.
    nextSpot();
    const POINT at = nextSpot();
    HookDesk::moveMouseTo(at.x, at.y);
    ASSERT_TRUE(desk_->waitFor(Target::Cover, WM_MOUSEMOVE, 1));
    EXPECT_NE(api_.activity(), 0) << "a mouse move while not listening";

    api_.blockKey(-1);  // blocking alone does not listen
    HookDesk::sendKeys({'K'});
    ASSERT_TRUE(desk_->settle());
    EXPECT_NE(api_.activity(), 0) << "a key while blocking";
    api_.blockKey(0);

    // Switching listening on starts a fresh count: input from before does not carry over.
    HookDesk::sendKeys({'K'});
    ASSERT_TRUE(desk_->settle());
    api_.listenOnMouseNow(-1);
    EXPECT_EQ(api_.activity(), 0);
}

TEST_F(KeyblockHooks, BlockingSwallowsClicksAimedAtOtherPrograms)
{
    const POINT at = nextSpot();
    api_.blockKey(-1);
    HookDesk::clickAt(at.x, at.y);
    ASSERT_TRUE(desk_->settle());
    EXPECT_EQ(desk_->count(Target::Cover, WM_LBUTTONDOWN), 1u) << "clicks on the cover's own program pass";

    // Handing the library a window of another process makes ours "another program".
    DWORD desktopOwner = 0;
    GetWindowThreadProcessId(GetDesktopWindow(), &desktopOwner);
    if (desktopOwner == 0 || desktopOwner == GetCurrentProcessId())
        GTEST_SKIP() << "no window of another process to stand for the cover";
    api_.setValuesMouse(GetDesktopWindow(), desk_->mouseHook());
    desk_->clear();
    HookDesk::clickAt(at.x + 3, at.y + 3);
    ASSERT_TRUE(desk_->settle());
    EXPECT_EQ(desk_->count(Target::Cover, WM_LBUTTONDOWN), 0u) << "a click on another program got through";

    api_.blockKey(0);
    HookDesk::clickAt(at.x, at.y);
    ASSERT_TRUE(desk_->settle());
    EXPECT_EQ(desk_->count(Target::Cover, WM_LBUTTONDOWN), 1u) << "without blocking every click passes";
}

struct OtherProgram {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;

    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    OtherProgram()
    {
        char command[] = "notepad.exe";
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return;
        WaitForInputIdle(process.hProcess, 10000);
        for (int tries = 0; tries < 100 && window == nullptr; ++tries) {
            EnumWindows(claimWindow, reinterpret_cast<LPARAM>(this));
            if (window == nullptr)
                Sleep(100);
        }
    }

    static BOOL CALLBACK claimWindow(HWND candidate, LPARAM self) noexcept
    {
        auto* program = reinterpret_cast<OtherProgram*>(self);
        DWORD owner = 0;
        GetWindowThreadProcessId(candidate, &owner);
        if (owner != program->process.dwProcessId || !IsWindowVisible(candidate))
            return TRUE;
        program->window = candidate;
        return FALSE;
    }

    ~OtherProgram()
    {
        if (process.hProcess == nullptr)
            return;
        TerminateProcess(process.hProcess, 0);
        WaitForSingleObject(process.hProcess, 5000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
};

// The mouse hook is loaded into other programs and reports from there.
TEST_F(KeyblockHooks, MouseHookReportsFromInsideOtherPrograms)
{
    OtherProgram notepad;
    if (notepad.window == nullptr)
        GTEST_SKIP() << "no other program with a window could be started";
    // Beside the cover, so the mouse over it is over the other program only.
    SetWindowPos(notepad.window, HWND_TOPMOST, 500, 100, 300, 300, SWP_SHOWWINDOW);
    api_.listenOnMouseNow(-1);
    Sleep(250);  // past the quiet spell of an earlier mouse notice
    desk_->clear();

    bool reported = false;
    for (int i = 0; i < 50 && !reported; ++i) {
        HookDesk::moveMouseTo(600 + i % 20 * 5, 200 + i % 7 * 5);
        reported = desk_->waitFor(Target::Notice, WM_MOUSEMOVE, 1, std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(reported) << "no notice from the other program's mouse hook";
    EXPECT_EQ(desk_->count(Target::Cover, WM_MOUSEMOVE), 0u) << "the mouse was over the cover";
    SHORT seen = 0;
    api_.getActivity(&seen);
    EXPECT_NE(seen, 0);
}

TEST_F(KeyblockHooks, ControlCallsAnswerAsDocumented)
{
    EXPECT_EQ(api_.blockKey(-1), 0) << "returns the previous state";
    EXPECT_EQ(api_.blockKey(0), -1);
    EXPECT_EQ(api_.listenOnMouseNow(0x10000), 0) << "only the low 16 bits are the flag";
    EXPECT_EQ(api_.listenOnMouseNow(0), 0);
    EXPECT_EQ(api_.setValuesKey(desk_->notice(), desk_->keyboardHook()), 1);
    EXPECT_EQ(api_.setValuesMouse(nullptr, desk_->mouseHook()), 0);
    EXPECT_EQ(api_.getLastCursor(), nullptr);
}

}  // namespace
