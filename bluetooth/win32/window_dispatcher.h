// The UiDispatcher of the Windows program: closures from worker threads wait in
// a queue, and a message to a message-only window owned by the UI thread wakes
// that thread to run them between its other window messages.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

#include "bluetooth/wcl.h"

namespace fernshade::win32 {

class WindowDispatcher final : public wcl::UiDispatcher {
public:
    // Create and destroy on the UI thread: the window belongs to the creating thread.
    // Throws std::runtime_error when the window cannot be made.
    WindowDispatcher();
    ~WindowDispatcher() override;
    WindowDispatcher(const WindowDispatcher&) = delete;
    WindowDispatcher& operator=(const WindowDispatcher&) = delete;

    // Any thread. Closures still queued when the dispatcher goes are dropped.
    void post(std::function<void()> task) override;
    // Any thread; wakes nobody. The closure runs with the next wake or the next
    // runQueued() of the UI thread's own regular work (the program's tick).
    void postQuiet(std::function<void()> task) override;

    // Runs what is queued now; the window calls this when woken.
    void runQueued() noexcept;

    HWND hwnd() const { return hwnd_; }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    UINT wakeMessage_ = 0;
    HWND hwnd_ = nullptr;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    // The last closure in tasks_ came from postQuiet(): the next quiet one replaces it.
    bool lastIsQuiet_ = false;
    // A wake message is on its way: posting one per closure could fill the
    // thread's message queue while a modal loop is slow to pump.
    bool wakePending_ = false;
};

}  // namespace fernshade::win32
