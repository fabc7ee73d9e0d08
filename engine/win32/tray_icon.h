// The notification-area icon: owns its record for the whole run, and adds
// itself again when Explorer restarts and broadcasts "TaskbarCreated".
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string_view>

#include "ui/win32/program_messages.h"

namespace fernshade::win32 {

class TrayIcon {
public:
    static constexpr UINT kCallbackMessage = messageId(ProgramMessage::TrayNotify);
    static constexpr UINT kIconId = 1;

    // Fills the record (the shell's first, 88-byte form on 32-bit Windows).
    void fill(HWND owner, HICON icon);
    void add();
    void changeIcon(HICON icon);
    // The tip, cut to the record's 63 characters; the shell is told only of
    // a text that differs from the one it has.
    void setTip(std::string_view text);
    void remove();
    // Call for every message: true when it was the shell's restart broadcast.
    bool handleTaskbarCreated(UINT message);

    bool added() const { return added_; }
    const NOTIFYICONDATAA& data() const { return data_; }

private:
    bool writeTip(std::string_view text);  // false when the tip already says it

    NOTIFYICONDATAA data_{};
    bool added_ = false;
    UINT taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
};

}  // namespace fernshade::win32
