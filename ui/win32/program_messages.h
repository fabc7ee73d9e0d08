// The program's own window and thread messages, numbered in one place so that
// no two of them ever meet on one window or thread.
#pragma once

#include <windows.h>

namespace fernshade::win32 {

enum class ProgramMessage : UINT {
    // The tray icon's shell notifications, to frmMain. Not WM_LBUTTONDOWN: a
    // press on the cover must never read as a tray event.
    TrayNotify = WM_APP + 1,
    // To the hook thread: put the keyboard hook back now, and every second from then on.
    HookRefreshNow = WM_APP + 2,
    // To frmMain, from a handler that must not open a modal box itself: the
    // state machine would tick again underneath it.
    SettingsNotSaved = WM_APP + 3,
    // To the cover, from its picture reader: the background picture has been read.
    PictureRead = WM_APP + 4,
};

constexpr UINT messageId(ProgramMessage message) { return static_cast<UINT>(message); }

}  // namespace fernshade::win32
