// menu_probe.dll: read an open pop-up menu from inside the process that owns it.
//
// Wine keeps a menu's items in the owning process, so another process cannot read them with
// GetMenuItemInfo. The driver installs this DLL's call-window-procedure hook on the menu's
// thread and sends the menu window a probe message; the hook, now running in the owner,
// writes the items into a shared memory block the driver created.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "menu_probe.h"

namespace {

std::string describeItems(HMENU menu)
{
    std::string out;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOA info{};
        char text[256] = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text - 1;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        RECT r{};
        GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &r);
        char line[400];
        std::snprintf(line, sizeof line, "%d\t%d\t%d\t%d\t%ld\t%ld\t%ld\t%ld\t%s\n", i,
                      (info.fType & MFT_SEPARATOR) ? 1 : 0, (info.fState & (MFS_DISABLED | MFS_GRAYED)) ? 0 : 1,
                      (info.fState & MFS_CHECKED) ? 1 : 0, r.left, r.top, r.right, r.bottom, text);
        out += line;
    }
    return out;
}

void answer(HWND menuWindow)
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, kMenuProbeMapping);
    if (!mapping) return;
    if (void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kMenuProbeSize)) {
        HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
        std::string text = menu ? describeItems(menu) : std::string();
        text.resize(std::min<size_t>(text.size(), kMenuProbeSize - 2));
        // A leading '+' tells the driver the hook really ran, even for an empty menu.
        std::string reply = "+" + text;
        std::memcpy(view, reply.c_str(), reply.size() + 1);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK MenuProbeHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        static const UINT probe = RegisterWindowMessageA(kMenuProbeMessage);
        if (msg && msg->message == probe) answer(msg->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
