// What the keyboard hook does with each key event while the cover may be up.
// Free of <windows.h> so the rules are unit-tested natively; the hook library
// feeds it the virtual-key codes Windows reports.
#pragma once

#include <bitset>
#include <cstddef>

namespace fernshade::keyblock {

// Windows' virtual-key codes for the keys the rules name.
namespace vk {
inline constexpr unsigned Tab = 0x09, Shift = 0x10, Control = 0x11, Menu = 0x12, Escape = 0x1B, Space = 0x20;
inline constexpr unsigned LWin = 0x5B, RWin = 0x5C, Apps = 0x5D, Sleep = 0x5F, F4 = 0x73, F6 = 0x75;
inline constexpr unsigned LShift = 0xA0, RShift = 0xA1, LControl = 0xA2, RControl = 0xA3, LMenu = 0xA4,
                          RMenu = 0xA5;
// The browser keys run from Back to Home, the launch keys from Mail to App2.
inline constexpr unsigned BrowserBack = 0xA6, BrowserHome = 0xAC, LaunchMail = 0xB4, LaunchApp2 = 0xB7;
}  // namespace vk

struct Modifiers {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
};

// True for a key-down that would take the user away from the cover: the
// shell keys, the task switchers, closing or menu-ing the cover, and the
// keys that start other programs. Everything else reaches the cover, where
// the password is typed.
constexpr bool leadsAwayFromCover(unsigned key, Modifiers mods) noexcept
{
    // Keyboards' launch keys open a browser, mail or media player on top.
    if ((key >= vk::BrowserBack && key <= vk::BrowserHome) || (key >= vk::LaunchMail && key <= vk::LaunchApp2))
        return true;
    switch (key) {
    case vk::LWin:
    case vk::RWin:
    case vk::Apps:
    case vk::Sleep:
        return true;
    case vk::Tab:    // Alt+Tab, Alt+Shift+Tab, Ctrl+Alt+Tab
    case vk::F4:     // Alt+F4 closes the cover
    case vk::F6:     // Alt+F6 cycles the windows of a program
    case vk::Space:  // Alt+Space opens the system menu
        return mods.alt;
    case vk::Escape: // Alt+Esc, Ctrl+Esc (Start), Ctrl+Shift+Esc (Task Manager)
        return mods.alt || mods.ctrl;
    default:
        return false;
    }
}

// What the hook has seen of each key, in order, and what it decided. Windows'
// key state can lag an event or two behind the hook when input comes in a
// burst, so a key the hook has seen is judged by what it saw; one it has not
// (held since before the hook was installed) by Windows' state, which the
// caller passes in as `windowsHeld`.
class KeyTracker {
public:
    using WindowsHeld = bool (*)(unsigned key);

    explicit KeyTracker(WindowsHeld windowsHeld) noexcept : windowsHeld_(windowsHeld) {}

    // A key-down; true = swallow it. A repeat of a key that is already down
    // goes the way of its first press, so a press that Windows saw is always
    // followed by its release. While a Windows key that Windows saw pressed is
    // still down, every other key would be a Windows-key shortcut: swallowed.
    bool press(unsigned key, bool blocking, Modifiers mods) noexcept
    {
        const std::size_t at = slot(key);
        if (seen_[at] && down_[at])
            return swallowed_[at];
        const bool swallow =
            blocking && (leadsAwayFromCover(key, mods) || windowsKeyHeldByWindows());
        seen_[at] = true;
        down_[at] = true;
        swallowed_[at] = swallow;
        return swallow;
    }

    // A key-up; true = swallow it. It goes the way of its own key-down, even
    // if blocking was switched in between; one whose key-down the hook never
    // saw was held before and Windows saw its press: it passes.
    bool release(unsigned key) noexcept
    {
        const std::size_t at = slot(key);
        const bool swallow = seen_[at] && down_[at] && swallowed_[at];
        seen_[at] = true;
        down_[at] = false;
        swallowed_[at] = false;
        return swallow;
    }

    bool held(unsigned key) const noexcept
    {
        const std::size_t at = slot(key);
        if (seen_[at])
            return down_[at];
        return windowsHeld_ != nullptr && windowsHeld_(key);
    }

    bool eitherHeld(unsigned left, unsigned right) const noexcept { return held(left) || held(right); }

    // Down as far as Windows knows: pressed and not swallowed.
    bool heldByWindows(unsigned key) const noexcept
    {
        const std::size_t at = slot(key);
        if (seen_[at])
            return down_[at] && !swallowed_[at];
        return windowsHeld_ != nullptr && windowsHeld_(key);
    }

    bool windowsKeyHeldByWindows() const noexcept
    {
        return heldByWindows(vk::LWin) || heldByWindows(vk::RWin);
    }

    // The modifiers a key-down comes with; `altFlag` is the hook's own Alt bit.
    Modifiers modifiers(bool altFlag) const noexcept
    {
        Modifiers mods;
        mods.alt = altFlag || eitherHeld(vk::LMenu, vk::RMenu);
        mods.ctrl = eitherHeld(vk::LControl, vk::RControl);
        mods.shift = eitherHeld(vk::LShift, vk::RShift);
        return mods;
    }

private:
    static std::size_t slot(unsigned key) noexcept { return key & 0xFF; }

    WindowsHeld windowsHeld_;
    std::bitset<256> seen_;
    std::bitset<256> down_;
    std::bitset<256> swallowed_;
};

}  // namespace fernshade::keyblock
