#include "engine/win32/hook_friendly_check.h"

#include <windows.h>

#include <chrono>
#include <future>

#include "security/password_text.h"

namespace fernshade::win32 {

bool HookFriendlyCheck::isUserPassword(const std::string& typed) {
    std::packaged_task<bool()> check([this, copy = typed]() mutable {
        struct Wipe {
            std::string& text;
            ~Wipe() { wipePassword(text); }
        } wipe{copy};
        return slowCheck_.isUserPassword(copy);
    });
    std::future<bool> answer = check.get_future();
    std::thread worker(std::move(check));
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_SENDMESSAGE, 0);
        MSG msg;
        // Only sent messages are handled here; nothing is removed from the queue.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    worker.join();
    return answer.get();
}

}  // namespace fernshade::win32
