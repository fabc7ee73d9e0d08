// The program's side of keyblock.dll: loading it from the program folder,
// installing its two system-wide hooks, and its control calls.
//
// The hooks are installed by a thread of their own that does nothing but
// answer them. Windows calls a low-level keyboard hook on the thread that
// installed it and drops a hook that keeps it waiting; the user-interface
// thread loads pictures, starts command lines and writes the registry, any of
// which can take seconds.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/engine_ports.h"
#include "lockscreen/hook_refresh.h"
#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

class KeyblockLibrary : public InputHookPort {
public:
    enum class LoadResult { Loaded, NoLibrary, NoEntryPoint };

    KeyblockLibrary() = default;
    ~KeyblockLibrary() override;
    KeyblockLibrary(const KeyblockLibrary&) = delete;
    KeyblockLibrary& operator=(const KeyblockLibrary&) = delete;

    LoadResult load(const fs::path& path);
    // Starts the hook thread, which installs WH_KEYBOARD_LL and WH_MOUSE for
    // every thread and tells the library where to send its notifications;
    // returns once both are in place.
    void installHooks(HWND notifyWindow);
    // Stops the hook thread, which removes the hooks, then frees the library.
    void release();

    void listenOnMouseNow(bool on) override;
    bool getActivity() override;
    void blockKey(bool on) override;
    HCURSOR getLastCursor();

    HHOOK keyboardHook() const { return keyboardHook_.load(); }
    HHOOK mouseHook() const { return mouseHook_.load(); }
    DWORD hookThreadId() const { return hookThreadId_.load(); }
    // Keyboard hooks found removed by Windows and installed again.
    unsigned hooksReinstalled() const { return hooksReinstalled_.load(); }
    bool loaded() const { return static_cast<bool>(library_); }

private:
    using SetValuesFn = long(WINAPI*)(HWND, HHOOK);
    using FlagFn = long(WINAPI*)(LONG);
    using ActivityFn = long(WINAPI*)(short*);
    using CursorFn = HCURSOR(WINAPI*)();

    template <class Fn>
    Fn entry(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library_.get(), name)));
    }

    void runHookThread(HWND notifyWindow, HANDLE ready);
    void refreshKeyboardHook(HWND notifyWindow);
    // The keyboard hook as installed: the library's KeyProc, after noting that
    // a key event came (on the hook thread).
    static LRESULT CALLBACK keyboardProc(int code, WPARAM wParam, LPARAM lParam);
    // Sets the refresh timer to what nextHookRefresh says (on the hook thread).
    void scheduleRefresh();

    OwnedModule library_;
    HOOKPROC keyProc_ = nullptr;
    HOOKPROC mouseProc_ = nullptr;
    std::thread hookThread_;
    std::atomic<DWORD> hookThreadId_{0};
    std::atomic<HHOOK> keyboardHook_{nullptr};
    std::atomic<HHOOK> mouseHook_{nullptr};
    std::atomic<unsigned> hooksReinstalled_{0};
    std::atomic<bool> blocking_{false};
    UINT_PTR refreshTimer_ = 0;  // the hook thread's own
    unsigned refreshPeriod_ = 0;  // its period in ms
    bool keySinceRefresh_ = false;  // the hook thread's own
    SetValuesFn setValuesKey_ = nullptr;
    SetValuesFn setValuesMouse_ = nullptr;
    FlagFn blockKey_ = nullptr;
    FlagFn listenOnMouseNow_ = nullptr;
    ActivityFn getActivity_ = nullptr;
    CursorFn getLastCursor_ = nullptr;
};

}  // namespace fernshade::win32
