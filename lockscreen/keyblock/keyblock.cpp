// keyblock.dll: the input hooks of the lock cover and their control calls.
//
// The program installs KeyProc as a low-level keyboard hook (called on the
// installing thread only) and MouseProc as a system-wide WH_MOUSE hook, which
// Windows runs inside every GUI process of the same bitness. Everything the
// mouse hook reads therefore lives in the session's shared state below; the hook
// procedures only read a few flags, post a message and return.

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "lockscreen/key_decisions.h"

namespace {

using fernshade::keyblock::KeyTracker;
using fernshade::keyblock::Modifiers;

// A handle as a fixed-width number: the 32- and 64-bit builds are separate
// DLLs that never share their state, so each stores its own pointer width.
using HandleBits = std::uintptr_t;

struct SharedState {
    std::atomic<HandleBits> notifyWindow{0};
    std::atomic<HandleBits> keyboardHook{0};
    std::atomic<HandleBits> mouseHook{0};
    std::atomic<DWORD> coverProcessId{0};
    std::atomic<LONG> blocking{0};
    std::atomic<LONG> listening{0};
    std::atomic<LONG> activity{0};
    std::atomic<DWORD> lastMouseNotice{0};
    std::atomic<LONG> mouseNoticeSent{0};
};
static_assert(std::atomic<HandleBits>::is_always_lock_free);
static_assert(std::atomic<DWORD>::is_always_lock_free);

// One copy for every process of this logon session that has the DLL loaded:
// a named mapping in the session's own namespace ("Local\\"), so that another
// user's session (after "Switch user") can neither read nor switch it. A PE
// section marked shared would be one copy for the whole computer. The 32- and
// 64-bit libraries lay the state out differently, so each has its own name.
constexpr const char* kStateName = sizeof(void*) == 8 ? "Local\\Fernshade.keyblock.state.64"
                                                       : "Local\\Fernshade.keyblock.state.32";

// Where the state lives when the mapping cannot be had (then only this
// process sees it). Zero bytes are a valid state, as in a fresh mapping.
constinit SharedState processOnly = {};

HANDLE stateMapping = nullptr;
SharedState* mapped = nullptr;

SharedState& mapSharedState() noexcept
{
    // Creates the mapping or opens the existing one; its default security is
    // the creating user's.
    stateMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SharedState),
                                      kStateName);
    if (stateMapping != nullptr)
        mapped = static_cast<SharedState*>(
            MapViewOfFile(stateMapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SharedState)));
    if (mapped == nullptr && stateMapping != nullptr) {
        CloseHandle(stateMapping);
        stateMapping = nullptr;
    }
    return mapped != nullptr ? *mapped : processOnly;
}

// Bound as the library is loaded into each process.
SharedState& shared = mapSharedState();

// A stream of mouse moves becomes at most one notice per this interval, so
// the cover's queue is never flooded by a moving mouse.
constexpr DWORD kMouseNoticeIntervalMs = 100;

bool windowsHolds(unsigned vk) noexcept
{
    return (GetAsyncKeyState(static_cast<int>(vk)) & 0x8000) != 0;
}

// What this hook has seen of each key. Only the installing thread runs
// KeyProc, so this is the process's own.
KeyTracker keys{windowsHolds};

// The hook may be handed a modifier without its side; track it by side.
unsigned sidedKey(const KBDLLHOOKSTRUCT& key) noexcept
{
    const bool right = (key.flags & LLKHF_EXTENDED) != 0;
    switch (key.vkCode) {
    case VK_SHIFT:
        return MapVirtualKeyA(key.scanCode, MAPVK_VSC_TO_VK_EX) == VK_RSHIFT ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL:
        return right ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
        return right ? VK_RMENU : VK_LMENU;
    default:
        return key.vkCode;
    }
}

template <typename Handle>
Handle toHandle(HandleBits bits) noexcept
{
    return reinterpret_cast<Handle>(bits);
}

template <typename Handle>
HandleBits fromHandle(Handle handle) noexcept
{
    return reinterpret_cast<HandleBits>(handle);
}

bool isOn(LONG flag) noexcept
{
    return static_cast<SHORT>(flag) != 0;
}

HWND notifyWindow() noexcept
{
    return toHandle<HWND>(shared.notifyWindow.load());
}

Modifiers currentModifiers(const KBDLLHOOKSTRUCT& key) noexcept
{
    return keys.modifiers((key.flags & LLKHF_ALTDOWN) != 0);
}

// The character the key stands for, without ToUnicode: that would disturb
// the dead-key state of the real keyboard. Letters follow Shift and Caps
// Lock; other keys give their unshifted character. Only the arrival of the
// notice matters to the program, not the exact character.
WPARAM characterOf(const KBDLLHOOKSTRUCT& key, Modifiers mods) noexcept
{
    UINT ch = MapVirtualKeyA(key.vkCode, MAPVK_VK_TO_CHAR) & 0x7FFFFFFFu;
    if (ch >= 'A' && ch <= 'Z') {
        const bool capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
        if (mods.shift == capsLock)
            ch += 'a' - 'A';
    }
    return ch;
}

void postCharacter(const KBDLLHOOKSTRUCT& key, Modifiers mods) noexcept
{
    const HWND target = notifyWindow();
    if (target == nullptr)
        return;
    const WPARAM ch = characterOf(key, mods);
    if (ch == 0)
        return;
    LPARAM info = 1 | (static_cast<LPARAM>(key.scanCode & 0xFF) << 16);
    if (key.flags & LLKHF_EXTENDED)
        info |= LPARAM{1} << 24;
    if (mods.alt)
        info |= LPARAM{1} << 29;
    PostMessageA(target, WM_CHAR, ch, info);
}

void postMouseMove(POINT at) noexcept
{
    const HWND target = notifyWindow();
    if (target == nullptr)
        return;
    const DWORD now = GetTickCount();
    DWORD last = shared.lastMouseNotice.load();
    if (shared.mouseNoticeSent.load() != 0 && now - last < kMouseNoticeIntervalMs)
        return;
    // Of several processes seeing moves at once, one posts.
    if (!shared.lastMouseNotice.compare_exchange_strong(last, now))
        return;
    shared.mouseNoticeSent.store(1);
    PostMessageA(target, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
}

bool isButtonMessage(WPARAM message) noexcept
{
    return (message >= WM_LBUTTONDOWN && message <= WM_MOUSELAST) ||
           (message >= WM_NCLBUTTONDOWN && message <= WM_NCXBUTTONDBLCLK);
}

bool isMoveMessage(WPARAM message) noexcept
{
    return message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE;
}

// While the cover is up, a click may only land on the cover's own process;
// anything of another program that still shows above it stays dead.
bool aimedAtAnotherProgram(const MOUSEHOOKSTRUCT& mouse) noexcept
{
    const DWORD cover = shared.coverProcessId.load();
    if (cover == 0 || mouse.hwnd == nullptr)
        return false;
    DWORD owner = 0;
    GetWindowThreadProcessId(mouse.hwnd, &owner);
    return owner != 0 && owner != cover;
}

void storeNotifyWindow(HWND window) noexcept
{
    DWORD owner = 0;
    if (window != nullptr)
        GetWindowThreadProcessId(window, &owner);
    shared.notifyWindow.store(fromHandle(window));
    shared.coverProcessId.store(owner);
}

LONG setFlag(std::atomic<LONG>& flag, LONG value) noexcept
{
    return flag.exchange(isOn(value) ? -1 : 0);
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) noexcept
{
    // Unloaded from a process that goes on running (a hook removed): give
    // the view back. At process exit the system does it.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr && mapped != nullptr) {
        UnmapViewOfFile(mapped);
        CloseHandle(stateMapping);
    }
    return TRUE;
}

LRESULT CALLBACK KeyProc(int nCode, WPARAM wParam, LPARAM lParam) noexcept
{
    const HHOOK hook = toHandle<HHOOK>(shared.keyboardHook.load());
    if (nCode != HC_ACTION || lParam == 0)
        return CallNextHookEx(hook, nCode, wParam, lParam);

    const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const bool listening = shared.listening.load() != 0;
    const bool blocking = shared.blocking.load() != 0;
    // Any input is activity, listening or not: the program asks whenever it
    // needs to know, and input it did not hear of must not look like idleness.
    shared.activity.store(-1);

    const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
    const unsigned vk = sidedKey(key);
    bool swallow = false;
    if (down) {
        const Modifiers mods = currentModifiers(key);
        swallow = keys.press(vk, blocking, mods);
        if (!swallow && (listening || blocking))
            postCharacter(key, mods);
    } else {
        swallow = keys.release(vk);
    }
    return swallow ? 1 : CallNextHookEx(hook, nCode, wParam, lParam);
}

LRESULT CALLBACK MouseProc(int nCode, WPARAM wParam, LPARAM lParam) noexcept
{
    const HHOOK hook = toHandle<HHOOK>(shared.mouseHook.load());
    if (nCode < 0 || lParam == 0)
        return CallNextHookEx(hook, nCode, wParam, lParam);

    const auto& mouse = *reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
    const bool listening = shared.listening.load() != 0;
    const bool blocking = shared.blocking.load() != 0;
    // A peeked message (HC_NOREMOVE) comes again when removed: count it once.
    if (nCode == HC_ACTION) {
        shared.activity.store(-1);
        if ((listening || blocking) && isMoveMessage(wParam))
            postMouseMove(mouse.pt);
    }
    if (blocking && isButtonMessage(wParam) && aimedAtAnotherProgram(mouse))
        return 1;
    return CallNextHookEx(hook, nCode, wParam, lParam);
}

LONG WINAPI SetValuesKey(HWND notify, HHOOK keyboardHook) noexcept
{
    storeNotifyWindow(notify);
    shared.keyboardHook.store(fromHandle(keyboardHook));
    return IsWindow(notify) ? 1 : 0;
}

LONG WINAPI SetValuesMouse(HWND notify, HHOOK mouseHook) noexcept
{
    storeNotifyWindow(notify);
    shared.mouseHook.store(fromHandle(mouseHook));
    return IsWindow(notify) ? 1 : 0;
}

LONG WINAPI BlockKey(LONG flag) noexcept
{
    return setFlag(shared.blocking, flag);
}

LONG WINAPI listenOnMouseNow(LONG flag) noexcept
{
    const LONG was = setFlag(shared.listening, flag);
    // Input from an earlier listening spell is not activity of this one.
    if (was == 0 && isOn(flag))
        shared.activity.store(0);
    return was;
}

LONG WINAPI getActivity(SHORT* out) noexcept
{
    // Without a place for the answer the activity stays for the next call.
    if (out == nullptr)
        return 0;
    const LONG seen = shared.activity.exchange(0);
    *out = static_cast<SHORT>(seen);
    return seen;
}

// The library makes no cursor of its own, so it never hands one out.
HCURSOR WINAPI GetLastCursor() noexcept
{
    return nullptr;
}

}  // extern "C"
