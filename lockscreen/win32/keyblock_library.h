// The program's side of keyblock.dll: loading it from the program folder,
// installing its two system-wide hooks, and its control calls.
#pragma once

#include <windows.h>

#include <string>

#include "engine/engine_ports.h"
#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

class KeyblockLibrary : public InputHookPort {
public:
    enum class LoadResult { Loaded, NoLibrary, NoEntryPoint };

    KeyblockLibrary() = default;
    ~KeyblockLibrary() override;

    LoadResult load(const std::string& path);
    // WH_KEYBOARD_LL and WH_MOUSE for every thread, then tells the library
    // where to send its notifications.
    void installHooks(HWND notifyWindow);
    // Removes the hooks, then frees the library.
    void release();

    void listenOnMouseNow(bool on) override;
    bool getActivity() override;
    void blockKey(bool on) override;
    HCURSOR getLastCursor();

    HHOOK keyboardHook() const { return keyboardHook_.get(); }
    HHOOK mouseHook() const { return mouseHook_.get(); }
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

    OwnedModule library_;
    HOOKPROC keyProc_ = nullptr;
    HOOKPROC mouseProc_ = nullptr;
    OwnedHook keyboardHook_;
    OwnedHook mouseHook_;
    SetValuesFn setValuesKey_ = nullptr;
    SetValuesFn setValuesMouse_ = nullptr;
    FlagFn blockKey_ = nullptr;
    FlagFn listenOnMouseNow_ = nullptr;
    ActivityFn getActivity_ = nullptr;
    CursorFn getLastCursor_ = nullptr;
};

}  // namespace fernshade::win32
