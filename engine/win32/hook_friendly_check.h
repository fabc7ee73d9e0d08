// A password check that keeps the low-level keyboard hook answered. The check
// is deliberately slow (a key derivation); on the thread that owns the hook it
// would hold every key stroke of the desktop, and Windows drops a hook that
// keeps it waiting too long. So the check runs on a worker thread while this
// thread handles only the messages sent to it, the hook calls among them;
// posted messages and input wait in the queue until the answer is in.
#pragma once

#include <windows.h>

#include <chrono>
#include <future>
#include <thread>

#include "engine/engine_ports.h"

namespace fernshade::win32 {

// Runs `work` on a worker thread and waits for its result the same way (a
// password check or save); `work` must not touch this thread's windows.
template <class Work>
auto runBesideHook(Work work) -> decltype(work()) {
    using Result = decltype(work());
    std::packaged_task<Result()> task(std::move(work));
    std::future<Result> answer = task.get_future();
    std::thread worker(std::move(task));
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_SENDMESSAGE, 0);
        MSG msg;
        // Only sent messages are handled here; nothing is removed from the queue.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    worker.join();
    return answer.get();
}

class HookFriendlyCheck final : public PasswordCheckPort {
public:
    explicit HookFriendlyCheck(PasswordCheckPort& slowCheck) : slowCheck_(slowCheck) {}
    bool isUserPassword(const std::string& typed) override;

private:
    PasswordCheckPort& slowCheck_;
};

}  // namespace fernshade::win32
