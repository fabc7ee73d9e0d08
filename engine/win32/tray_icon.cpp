/*
 * Keeps one NOTIFYICONDATAA record that fill prepares and add hands to the shell. changeIcon and
 * setTip change the record at any time but tell the shell only after add has run, and remove
 * clears that flag. After an Explorer restart, handleTaskbarCreated sends the same record again.
 */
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
    writeTip("Bluetooth PC Fernshade!");
}

// The first form of the record holds 64 characters of tip (the rest of szTip
// lies beyond its size): NUL-terminated and blank-padded.
bool TrayIcon::writeTip(std::string_view text) {
    constexpr std::size_t kTipChars = 64;
    // Keeps at most 63 characters so the terminator still fits in the 64.
    text = text.substr(0, kTipChars - 1);
    // Compares with the current tip read up to its terminator; an equal text changes nothing and
    // returns false.
    if (std::string_view(data_.szTip, strnlen(data_.szTip, kTipChars)) == text) return false;
    std::memset(data_.szTip, ' ', kTipChars);
    std::memcpy(data_.szTip, text.data(), text.size());
    data_.szTip[text.size()] = '\0';
    return true;
}

void TrayIcon::setTip(std::string_view text) {
    if (writeTip(text) && added_) Shell_NotifyIconA(NIM_MODIFY, &data_);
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
    // A zero id means the registration failed, so no message counts as the broadcast.
    if (taskbarCreated_ == 0 || message != taskbarCreated_) return false;
    if (added_) Shell_NotifyIconA(NIM_ADD, &data_);
    return true;
}

}  // namespace fernshade::win32
