#pragma once
// The one decision of the keyboard hook, kept free of hook plumbing so the
// tests can walk the whole table, including keys Wine cannot deliver.

#include <windows.h>

namespace fernshade::keyblock {

struct Modifiers {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
};

// True for a key-down that would take the user away from the cover: the
// shell keys, the task switchers, closing or menu-ing the cover, and the
// keys that start other programs. Everything else reaches the cover, where
// the password is typed.
constexpr bool leadsAwayFromCover(unsigned vk, Modifiers mods) noexcept
{
    switch (vk) {
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    // Keyboards' launch keys open a browser, mail or media player on top.
    case VK_BROWSER_BACK:
    case VK_BROWSER_FORWARD:
    case VK_BROWSER_REFRESH:
    case VK_BROWSER_STOP:
    case VK_BROWSER_SEARCH:
    case VK_BROWSER_FAVORITES:
    case VK_BROWSER_HOME:
    case VK_LAUNCH_MAIL:
    case VK_LAUNCH_MEDIA_SELECT:
    case VK_LAUNCH_APP1:
    case VK_LAUNCH_APP2:
    case VK_SLEEP:
        return true;
    case VK_TAB:    // Alt+Tab, Alt+Shift+Tab, Ctrl+Alt+Tab
    case VK_F4:     // Alt+F4 closes the cover
    case VK_F6:     // Alt+F6 cycles the windows of a program
    case VK_SPACE:  // Alt+Space opens the system menu
        return mods.alt;
    case VK_ESCAPE: // Alt+Esc, Ctrl+Esc (Start), Ctrl+Shift+Esc (Task Manager)
        return mods.alt || mods.ctrl;
    default:
        return false;
    }
}

}  // namespace fernshade::keyblock
