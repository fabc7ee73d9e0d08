#include "lockscreen/win32/keyblock_library.h"

namespace fernshade::win32 {

namespace {
constexpr LONG kTrue = -1;  // the library takes a 16-bit truth value
constexpr LONG kFalse = 0;
}  // namespace

KeyblockLibrary::~KeyblockLibrary() { release(); }

KeyblockLibrary::LoadResult KeyblockLibrary::load(const std::string& path) {
    library_.reset(LoadLibraryA(path.c_str()));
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
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!ready) return;
    hookThread_ = std::thread([this, notifyWindow, ready] { runHookThread(notifyWindow, ready); });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
}

void KeyblockLibrary::runHookThread(HWND notifyWindow, HANDLE ready) {
    MSG msg;
    // The thread's message queue, before anyone can post to it.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    HINSTANCE module = library_.get();
    keyboardHook_ = SetWindowsHookExA(WH_KEYBOARD_LL, keyProc_, module, 0);
    mouseHook_ = SetWindowsHookExA(WH_MOUSE, mouseProc_, module, 0);
    if (setValuesKey_) setValuesKey_(notifyWindow, keyboardHook_.load());
    if (setValuesMouse_) setValuesMouse_(notifyWindow, mouseHook_.load());
    hookThreadId_ = GetCurrentThreadId();
    SetEvent(ready);

    const UINT_PTR refresh = SetTimer(nullptr, 0, kHookRefreshMs, nullptr);
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr) {
            refreshKeyboardHook(notifyWindow);
            continue;
        }
        DispatchMessageA(&msg);
    }
    KillTimer(nullptr, refresh);
    if (HHOOK hook = keyboardHook_.exchange(nullptr)) UnhookWindowsHookEx(hook);
    if (HHOOK hook = mouseHook_.exchange(nullptr)) UnhookWindowsHookEx(hook);
}

// Windows removes a low-level hook that answered too late, without a word.
// So the hook is put back in place every so often: the new one first, then
// the old one goes; an old one that is already gone was removed by Windows.
// No input is handled between the two calls, so no key is judged twice.
void KeyblockLibrary::refreshKeyboardHook(HWND notifyWindow) {
    HHOOK fresh = SetWindowsHookExA(WH_KEYBOARD_LL, keyProc_, library_.get(), 0);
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
}

HCURSOR KeyblockLibrary::getLastCursor() { return getLastCursor_ ? getLastCursor_() : nullptr; }

}  // namespace fernshade::win32
