/*
 * Runs closures from any thread on the thread that owns a hidden message-only window. post()
 * queues a closure and posts a registered wake message unless one is already pending; postQuiet()
 * queues without waking and may overwrite the quiet closure before it. windowProc finds the
 * dispatcher through the window's user data, set at WM_NCCREATE from the create parameter. It then
 * calls runQueued(), which takes the whole queue under the mutex and runs it outside the lock.
 */
#include "bluetooth/win32/window_dispatcher.h"

#include <stdexcept>
#include <utility>

#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

namespace {

constexpr char kWindowClass[] = "FernshadeUiDispatcher";
constexpr char kWakeMessageName[] = "Fernshade.UiDispatcher.Wake";

ATOM registerWindowClass(WNDPROC proc) {
    // The class is registered once per process, thread-safely through the static local. A failed
    // registration stays 0, so every later constructor throws too.
    static const ATOM atom = [proc] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kWindowClass;
        return RegisterClassExA(&wc);
    }();
    return atom;
}

}  // namespace

WindowDispatcher::WindowDispatcher() {
    // The same name yields the same message number each time; 0 means registration failed.
    wakeMessage_ = RegisterWindowMessageA(kWakeMessageName);
    if (wakeMessage_ == 0 || registerWindowClass(&WindowDispatcher::windowProc) == 0) {
        throw std::runtime_error("cannot register the UI dispatcher's window");
    }
    // HWND_MESSAGE makes a window that only receives messages. `this` travels as the create
    // parameter, and windowProc stores it at WM_NCCREATE before CreateWindowExA returns.
    hwnd_ = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleA(nullptr), this);
    if (!hwnd_) throw std::runtime_error("cannot create the UI dispatcher's window");
}

WindowDispatcher::~WindowDispatcher() {
    if (hwnd_) {
        // Cleared first so that messages arriving during DestroyWindow find no dispatcher and go
        // to DefWindowProcA.
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

void WindowDispatcher::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // A quiet closure queued after this one appends instead of replacing it.
    lastIsQuiet_ = false;
    // The flag is set only when posting succeeded, so after a failed post the next post() tries
    // again.
    if (!wakePending_) wakePending_ = PostMessageA(hwnd_, wakeMessage_, 0, 0) != FALSE;
}

void WindowDispatcher::postQuiet(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    // Replacing keeps the queue short however long the UI thread goes without its tick.
    if (lastIsQuiet_ && !tasks_.empty()) {
        tasks_.back() = std::move(task);
    } else {
        tasks_.push_back(std::move(task));
    }
    lastIsQuiet_ = true;
}

void WindowDispatcher::runQueued() noexcept {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // An empty queue needs a new wake and has no quiet tail.
        batch.swap(tasks_);
        wakePending_ = false;
        lastIsQuiet_ = false;
    }
    // A closure may open a message box, whose loop wakes us again: the batch is
    // ours alone by then, so that nested run starts on the closures posted since.
    for (auto& task : batch) {
        try {
            // Caught per closure, so one failure neither skips the rest of the batch nor escapes
            // the noexcept window procedure.
            task();
        } catch (...) {
            debugLog("a Bluetooth event handler failed");
        }
    }
}

LRESULT CALLBACK WindowDispatcher::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    // Falls through to DefWindowProcA, whose answer lets creation go on.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (auto* self = reinterpret_cast<WindowDispatcher*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
               self && message == self->wakeMessage_) {
        self->runQueued();
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace fernshade::win32
