#include "engine/win32/tray_icon.h"

#include <cstring>

namespace fernshade::win32 {

void TrayIcon::fill(HWND owner, HICON icon) {
    data_ = NOTIFYICONDATAA{};
    data_.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data_.hWnd = owner;
    data_.uID = kIconId;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data_.uCallbackMessage = kCallbackMessage;
    data_.hIcon = icon;
    // The tip is NUL-terminated and blank-padded to its 64 characters.
    static constexpr char kTip[] = "Bluetooth PC Fernshade!";
    std::memset(data_.szTip, ' ', 64);
    std::memcpy(data_.szTip, kTip, sizeof kTip);
}

void TrayIcon::add() {
    Shell_NotifyIconA(NIM_ADD, &data_);
    added_ = true;
}

void TrayIcon::changeIcon(HICON icon) {
    data_.hIcon = icon;
    if (added_) Shell_NotifyIconA(NIM_MODIFY, &data_);
}

void TrayIcon::remove() {
    Shell_NotifyIconA(NIM_DELETE, &data_);
    added_ = false;
}

bool TrayIcon::handleTaskbarCreated(UINT message) {
    if (taskbarCreated_ == 0 || message != taskbarCreated_) return false;
    if (added_) Shell_NotifyIconA(NIM_ADD, &data_);
    return true;
}

}  // namespace fernshade::win32
