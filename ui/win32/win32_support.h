// Small Win32 helpers shared by the program's windows: owned handles, the
// program's message boxes, and a wait that keeps the thread's messages moving.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "platform/file_system.h"

namespace fernshade::win32 {

inline constexpr char kMessageTitle[] = "Bluetooth PC Fernshade!";

// Owns one handle and releases it with Release. Move-only. The program's one
// family of handle owners: every kind of handle gets an alias below or beside
// the code that makes it.
template <class Handle, auto Release, Handle Empty = Handle{}>
class Owned {
public:
    Owned() = default;
    explicit Owned(Handle handle) : handle_(handle) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, Empty)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) reset(std::exchange(other.handle_, Empty));
        return *this;
    }
    ~Owned() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Empty; }
    Handle release() { return std::exchange(handle_, Empty); }
    // For a call that writes a new handle into its argument: the one held goes first.
    Handle* put() {
        reset();
        return &handle_;
    }
    void reset(Handle handle = Empty) {
        if (handle_ != Empty) Release(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = Empty;
};

using OwnedModule = Owned<HMODULE, FreeLibrary>;
using OwnedHook = Owned<HHOOK, UnhookWindowsHookEx>;
using OwnedMenu = Owned<HMENU, DestroyMenu>;
using OwnedKey = Owned<HKEY, RegCloseKey>;
using OwnedHandle = Owned<HANDLE, CloseHandle>;  // a kernel object: event, mutex, file, token

// Waits `milliseconds` while still dispatching this thread's messages, so that
// a low-level hook owned by the thread keeps being answered (Windows drops a
// hook that stops answering). Timer messages are left in the queue.
void pumpingWait(DWORD milliseconds);

// The folder of the running program, without a trailing backslash. Wide, so
// that a folder the ANSI code page cannot spell still names the right files.
fs::path programFolder();

// A file in the Windows system folder, by its full path: system libraries are
// loaded from there only, never from beside the program. Empty when the
// folder cannot be found, so that nothing is loaded in its place.
fs::path systemFile(const wchar_t* name);

// Called first thing: a library the program or a library it uses loads by
// name alone is looked for in the system folder only, never beside the
// program or in the current folder, where anyone could have put one.
void loadLibrariesFromSystemFolderOnly();

// A modal box titled with the program's title.
int showMessage(HWND owner, const std::string& text, UINT flags = MB_OK);

// A failure nobody waits for (a window procedure's, a worker thread's), for a
// developer's debugger: a GUI program's standard error goes nowhere, and the
// security log has fixed texts only.
void debugLog(const std::string& text) noexcept;
// "<what> 0x<message>: <reason>": a window procedure's failure, for debugLog.
std::string messageFailure(const char* what, UINT message, const char* reason);

// Ends the process at once, without the exit sequence.
[[noreturn]] void endProgramNow(UINT exitCode);

// The value of an environment variable, empty when unset.
std::string environmentValue(const char* name);

}  // namespace fernshade::win32
