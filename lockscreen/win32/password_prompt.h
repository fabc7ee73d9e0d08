// The cover's password prompt: "Password:", the box, the last-attempt warning
// and the notice of a wait before a check, with the prompt's 15 seconds and the
// box's keys. Its controls are children of the cover and its timers run on the
// cover's handle; the cover hands it their messages. It is laid out on the
// primary monitor at that monitor's resolution, and its texts get the room they
// need in their real font.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "lockscreen/cover_geometry.h"
#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

// The timers on the cover's handle. Timer2: the prompt's 15 seconds on the
// screen. CheckWait: the wait before a password is checked after a run of
// wrong ones.
enum class CoverTimer : UINT_PTR { Timer2 = 2, CheckWait = 3 };

inline void deleteFont(HFONT font) { DeleteObject(font); }
using OwnedFont = Owned<HFONT, deleteFont>;

class PasswordPrompt {
public:
    struct Callbacks {
        std::function<void(std::int16_t key)> passwordKey;  // one PASSWORD_KEY event per char typed in txtPassword
        // How long a password typed now waits before it is checked; none when unset.
        std::function<std::uint32_t()> checkWaitMs;
    };

    // How long the prompt stays up from its offer, whatever is typed meanwhile.
    static constexpr UINT kPromptMilliseconds = 15000;

    explicit PasswordPrompt(Callbacks callbacks);
    ~PasswordPrompt();
    PasswordPrompt(const PasswordPrompt&) = delete;
    PasswordPrompt& operator=(const PasswordPrompt&) = delete;

    // Where the prompt goes: the primary monitor's resolution and width.
    struct Primary {
        int dpiX = 96;
        int dpiY = 96;
        int width = 0;  // pixels
        bool operator==(const Primary&) const = default;
    };

    // Creates the controls as hidden children of `cover` (the warning visible, empty).
    void create(HWND cover, const Primary& primary);
    // Puts the controls where `layout` (twips on the primary) says, inside a cover
    // at `coverOrigin`; a text wider or taller than its grid gets the room it needs.
    void place(const PromptLayout& layout, const Primary& primary, PixelPoint coverOrigin);

    // Offered by the mouse: shown empty, its time starting; nothing when already up.
    void offer();
    // A character that reached the cover: the first of the password, or the box's own.
    void typed(char character);
    // The prompt's timer messages; false for any other timer.
    bool onTimer(UINT_PTR id);
    // The labels' colours; false for any other control.
    bool colorStatic(HWND control, HDC dc, LRESULT& brush) const;

    void stopTimer();
    void hide();
    void setLastAttempt(const std::string& text);
    std::string text() const;
    void clear();
    // The box's own Visible flag: it counts even while the cover itself is hidden.
    bool visible() const;

    void setMilliseconds(UINT milliseconds) { milliseconds_ = milliseconds; }
    UINT milliseconds() const { return milliseconds_; }

    HWND label1() const { return label1_; }
    HWND txtPassword() const { return txtPassword_; }
    HWND lbLastAttempt() const { return lbLastAttempt_; }
    HWND lbCheckWait() const { return lbCheckWait_; }
    bool checkWaiting() const { return checkWaiting_; }

private:
    void show();
    void armTimer();
    void onTimer2();
    void startCheckWait(std::uint32_t milliseconds);
    void onCheckWaitTimer();
    void cancelCheckWait();
    void layout();
    void setFont(int dpiY);
    HWND createLabel(const char* text, DWORD style);
    // Keys typed into txtPassword, before the box sees them.
    LRESULT onBoxCharacter(WPARAM wParam, LPARAM lParam);

    static LRESULT CALLBACK boxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self) noexcept;

    Callbacks callbacks_;
    HWND cover_ = nullptr;
    HWND label1_ = nullptr;
    HWND txtPassword_ = nullptr;
    HWND lbLastAttempt_ = nullptr;
    HWND lbCheckWait_ = nullptr;
    OwnedFont font_;
    UINT milliseconds_ = kPromptMilliseconds;
    bool timerArmed_ = false;
    bool checkWaiting_ = false;
    bool placed_ = false;
    PromptLayout layout_;
    Primary primary_;
    int fontDpi_ = 0;
    PixelPoint coverOrigin_;
};

}  // namespace fernshade::win32
