#include "lockscreen/win32/keyblock_library.h"

#include "ui/win32/program_messages.h"

namespace fernshade::win32 {

namespace {
constexpr LONG kTrue = -1;  // the library takes a 16-bit truth value
constexpr LONG kFalse = 0;
// The library whose hook thread this is; one per program.
KeyblockLibrary* hookThreadOwner = nullptr;
}  // namespace

KeyblockLibrary::~KeyblockLibrary() { release(); }

KeyblockLibrary::LoadResult KeyblockLibrary::load(const fs::path& path) {
    library_.reset(LoadLibraryW(path.c_str()));
    if (!library_) return LoadResult::NoLibrary;
    keyProc_ = entry<HOOKPROC>("KeyProc");
    mouseProc_ = entry<HOOKPROC>("MouseProc");
    if (!keyProc_ || !mouseProc_) return LoadResult::NoEntryPoint;
    setValuesKey_ = entry<SetValuesFn>("SetValuesKey");
    setValuesMouse_ = entry<SetValuesFn>("SetValuesMouse");
    blockKey_ = entry<FlagFn>("BlockKey");
    listenOnMouseNow_ = entry<FlagFn>("listenOnMouseNow");
    getActivity_ = entry<ActivityFn>("getActivity");
    getLastCursor_ = entry<CursorFn>("GetLastCursor");
    return LoadResult::Loaded;
}

void KeyblockLibrary::installHooks(HWND notifyWindow) {
    if (!library_ || hookThread_.joinable()) return;
    const OwnedHandle ready(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!ready) return;
    hookThread_ = std::thread([this, notifyWindow, event = ready.get()] { runHookThread(notifyWindow, event); });
    WaitForSingleObject(ready.get(), INFINITE);
}

void KeyblockLibrary::runHookThread(HWND notifyWindow, HANDLE ready) {
    MSG msg;
    // The thread's message queue, before anyone can post to it.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // It answers every key of the desktop: never behind other work, or
    // Windows takes the hook away.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    hookThreadOwner = this;
    keyboardHook_ = SetWindowsHookExA(WH_KEYBOARD_LL, keyboardProc, GetModuleHandleA(nullptr), 0);
    mouseHook_ = SetWindowsHookExA(WH_MOUSE, mouseProc_, library_.get(), 0);
    if (setValuesKey_) setValuesKey_(notifyWindow, keyboardHook_.load());
    if (setValuesMouse_) setValuesMouse_(notifyWindow, mouseHook_.load());
    hookThreadId_ = GetCurrentThreadId();
    SetEvent(ready);

    scheduleRefresh();
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        const bool refreshNow = msg.hwnd == nullptr && msg.message == messageId(ProgramMessage::HookRefreshNow);
        if (refreshNow || (msg.hwnd == nullptr && msg.message == WM_TIMER && refreshTimer_ &&
                           msg.wParam == refreshTimer_)) {
            // At the block's start, a hook taken away while nobody typed is
            // back before the cover blocks anything.
            keySinceRefresh_ = false;
            refreshKeyboardHook(notifyWindow);
            scheduleRefresh();
            continue;
        }
        DispatchMessageA(&msg);
    }
    if (refreshTimer_) KillTimer(nullptr, refreshTimer_);
    refreshTimer_ = 0;
    if (HHOOK hook = keyboardHook_.exchange(nullptr)) UnhookWindowsHookEx(hook);
    if (HHOOK hook = mouseHook_.exchange(nullptr)) UnhookWindowsHookEx(hook);
    hookThreadOwner = nullptr;
}

// Windows takes a low-level hook away only after a key event it handed the
// hook was answered too late, and that event still reaches the hook: every
// key event arms the refresh, so a hook taken away comes back within a second.
LRESULT CALLBACK KeyblockLibrary::keyboardProc(int code, WPARAM wParam, LPARAM lParam) {
    KeyblockLibrary* self = hookThreadOwner;
    if (!self || !self->keyProc_) return CallNextHookEx(nullptr, code, wParam, lParam);
    if (!self->keySinceRefresh_) {
        self->keySinceRefresh_ = true;
        if (!self->refreshTimer_) self->scheduleRefresh();
    }
    return self->keyProc_(code, wParam, lParam);
}

void KeyblockLibrary::scheduleRefresh() {
    const std::optional<unsigned> next = nextHookRefresh(blocking_, keySinceRefresh_);
    if (next && refreshTimer_ && *next == refreshPeriod_) return;
    if (refreshTimer_) KillTimer(nullptr, refreshTimer_);
    refreshTimer_ = next ? SetTimer(nullptr, 0, *next, nullptr) : 0;
    refreshPeriod_ = next ? *next : 0;
}

// Windows removes a low-level hook that answered too late, without a word.
// So the hook is put back in place: the new one first, then the old one goes;
// an old one that is already gone was removed by Windows.
// No input is handled between the two calls, so no key is judged twice.
void KeyblockLibrary::refreshKeyboardHook(HWND notifyWindow) {
    HHOOK fresh = SetWindowsHookExA(WH_KEYBOARD_LL, keyboardProc, GetModuleHandleA(nullptr), 0);
    if (!fresh) return;
    HHOOK old = keyboardHook_.exchange(fresh);
    if (setValuesKey_) setValuesKey_(notifyWindow, fresh);
    if (old && !UnhookWindowsHookEx(old)) ++hooksReinstalled_;
}

void KeyblockLibrary::release() {
    if (hookThread_.joinable()) {
        PostThreadMessageA(hookThreadId_.load(), WM_QUIT, 0, 0);
        hookThread_.join();
    }
    hookThreadId_ = 0;
    library_.reset();
    keyProc_ = mouseProc_ = nullptr;
    setValuesKey_ = setValuesMouse_ = nullptr;
    blockKey_ = listenOnMouseNow_ = nullptr;
    getActivity_ = nullptr;
    getLastCursor_ = nullptr;
}

void KeyblockLibrary::listenOnMouseNow(bool on) {
    if (listenOnMouseNow_) listenOnMouseNow_(on ? kTrue : kFalse);
}

bool KeyblockLibrary::getActivity() {
    short seen = 0;
    if (getActivity_) getActivity_(&seen);
    return seen != 0;
}

void KeyblockLibrary::blockKey(bool on) {
    if (blockKey_) blockKey_(on ? kTrue : kFalse);
    // While the cover blocks keys the hook is put back every second, input or not.
    blocking_ = on;
    if (on && hookThreadId_) PostThreadMessageA(hookThreadId_.load(), messageId(ProgramMessage::HookRefreshNow), 0, 0);
}

HCURSOR KeyblockLibrary::getLastCursor() { return getLastCursor_ ? getLastCursor_() : nullptr; }

}  // namespace fernshade::win32
