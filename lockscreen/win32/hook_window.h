// pctHook: the hidden child of frmMain that the hook library sends its
// notifications to.
#pragma once

#include <windows.h>

#include "lockscreen/win32/keyblock_library.h"
#include "ui/win32/window.h"

namespace fernshade::win32 {

class HookWindow : public Window {
public:
    explicit HookWindow(KeyblockLibrary& hooks) : hooks_(hooks) {}
    bool create(HWND parent);
    bool hookCursorDone = false;

protected:
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    KeyblockLibrary& hooks_;
};

}  // namespace fernshade::win32
