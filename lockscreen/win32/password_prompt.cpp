#include "lockscreen/win32/password_prompt.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <string>

#include "engine/protection_types.h"
#include "security/password_text.h"

namespace fernshade::win32 {

namespace {

constexpr int kFontTenthsOfPoint = 975;  // "MS Sans Serif" 9.75 pt
// The warning stands this far above the prompt; the wait notice as far above it.
constexpr std::int32_t kPromptLineTwips = 270;
constexpr UINT_PTR kBoxSubclass = 1;

UINT_PTR timerId(CoverTimer timer) { return static_cast<UINT_PTR>(timer); }

void moveChild(HWND child, PixelPoint at, int width, int height) {
    if (child) SetWindowPos(child, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The room a control's text takes in its font: on one line (wrapWidth 0), or
// wrapped at wrapWidth pixels. Never less than one line in height.
SIZE textRoom(HWND control, HFONT font, int wrapWidth) {
    SIZE room{};
    if (!control) return room;
    const int length = GetWindowTextLengthA(control);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowTextA(control, text.data(), length + 1);
    HDC dc = GetDC(control);
    if (!dc) return room;
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    RECT measured{0, 0, wrapWidth, 0};
    if (length > 0) {
        DrawTextA(dc, text.c_str(), length, &measured,
                  DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    }
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    room.cx = measured.right - measured.left;
    room.cy = std::max<LONG>(measured.bottom - measured.top, metrics.tmHeight);
    return room;
}

int lineHeight(HWND control, HFONT font) {
    SIZE line = textRoom(control, font, 0);
    return line.cy;
}

}  // namespace

PasswordPrompt::PasswordPrompt(Callbacks callbacks) : callbacks_(std::move(callbacks)) {}

PasswordPrompt::~PasswordPrompt() {
    if (cover_ && IsWindow(cover_)) {
        KillTimer(cover_, timerId(CoverTimer::Timer2));
        KillTimer(cover_, timerId(CoverTimer::CheckWait));
    }
    // The box's key handling points at this object: take it off before it is gone.
    if (txtPassword_ && IsWindow(txtPassword_)) RemoveWindowSubclass(txtPassword_, &boxProcedure, kBoxSubclass);
    for (HWND control : {label1_, txtPassword_, lbLastAttempt_, lbCheckWait_}) {
        if (control && IsWindow(control)) DestroyWindow(control);
    }
}

HWND PasswordPrompt::createLabel(const char* text, DWORD style) {
    return CreateWindowExA(0, "STATIC", text, WS_CHILD | SS_LEFT | SS_NOPREFIX | style, 0, 0, 0, 0, cover_, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

void PasswordPrompt::setFont(int dpiY) {
    if (fontDpi_ == dpiY && font_) return;
    OwnedFont font(CreateFontA(-MulDiv(kFontTenthsOfPoint, dpiY, 72 * 100), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                               ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_SWISS, "MS Sans Serif"));
    for (HWND control : {label1_, txtPassword_, lbLastAttempt_, lbCheckWait_}) {
        if (control) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    }
    // The old font goes only once no control holds it.
    font_ = std::move(font);
    fontDpi_ = dpiY;
}

void PasswordPrompt::create(HWND cover, const Primary& primary) {
    cover_ = cover;
    primary_ = primary;
    label1_ = createLabel("Password:", 0);
    txtPassword_ = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                                   WS_CHILD | WS_TABSTOP | ES_LEFT | ES_PASSWORD | ES_AUTOHSCROLL, 0, 0,
                                   twipsToPixels(kTxtPasswordSize.width, primary.dpiX),
                                   twipsToPixels(kTxtPasswordSize.height, primary.dpiY), cover_, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    lbLastAttempt_ = createLabel("", WS_VISIBLE);
    lbCheckWait_ = createLabel("", 0);
    if (txtPassword_) {
        SendMessageA(txtPassword_, EM_SETPASSWORDCHAR, '*', 0);
        SendMessageA(txtPassword_, EM_LIMITTEXT, kMaxPasswordLength, 0);
        SetWindowSubclass(txtPassword_, &boxProcedure, kBoxSubclass, reinterpret_cast<DWORD_PTR>(this));
    }
    setFont(primary.dpiY);
    layout();
}

void PasswordPrompt::place(const PromptLayout& layout, const Primary& primary, PixelPoint coverOrigin) {
    layout_ = layout;
    primary_ = primary;
    coverOrigin_ = coverOrigin;
    placed_ = true;
    setFont(primary.dpiY);
    this->layout();
}

// The grid in twips, turned into pixels at the primary monitor's resolution;
// then each text gets the room it needs in the prompt's font. Where a text fits
// its grid, its control stays exactly where the grid puts it.
void PasswordPrompt::layout() {
    const int dpiX = primary_.dpiX;
    const int dpiY = primary_.dpiY;
    const HFONT font = font_.get();
    const int line = lineHeight(label1_, font);

    // "Password:" keeps its right edge against the box and takes what more it needs on its left.
    PixelPoint labelAt = toCoverPixels(layout_.label1, dpiX, dpiY, coverOrigin_);
    int labelWidth = twipsToPixels(kLabel1Size.width, dpiX);
    const SIZE label = textRoom(label1_, font, 0);
    const int labelGrowth = std::max<int>(0, label.cx - labelWidth);
    labelAt.x -= labelGrowth;
    labelWidth += labelGrowth;
    moveChild(label1_, labelAt, labelWidth, std::max<int>(twipsToPixels(kLabel1Size.height, dpiY), label.cy));

    // One line of the box's font inside its edges.
    const int boxHeight = std::max(twipsToPixels(kTxtPasswordSize.height, dpiY),
                                   line + 2 * GetSystemMetrics(SM_CYEDGE));
    moveChild(txtPassword_, toCoverPixels(layout_.txtPassword, dpiX, dpiY, coverOrigin_),
              twipsToPixels(kTxtPasswordSize.width, dpiX), boxHeight);

    // The warning and the notice above it are as wide as their text, up to the
    // primary monitor's right edge, where they wrap; more lines grow upwards,
    // away from the prompt.
    const PixelPoint warningAt = toCoverPixels(layout_.lbLastAttempt, dpiX, dpiY, coverOrigin_);
    const int left = warningAt.x - labelGrowth;
    const int room = placed_ ? primary_.width - coverOrigin_.x - left : INT_MAX;
    auto sizeAbove = [&](HWND control, int bottomOfOneLine) {
        SIZE needed = textRoom(control, font, 0);
        if (room > 0 && needed.cx > room) {
            needed = textRoom(control, font, room);
            needed.cx = std::min<LONG>(needed.cx, room);
        }
        const int top = bottomOfOneLine - needed.cy;
        if (control) SetWindowPos(control, nullptr, left, top, needed.cx, needed.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(control, nullptr, TRUE);
        return top;
    };
    const int warningTop = sizeAbove(lbLastAttempt_, warningAt.y + line);
    // One line above the warning, left-aligned with it.
    TwipPoint above = layout_.lbLastAttempt;
    above.top -= kPromptLineTwips;
    const int noticeAt = toCoverPixels(above, dpiX, dpiY, coverOrigin_).y;
    sizeAbove(lbCheckWait_, noticeAt + line - (warningAt.y - warningTop));
}

bool PasswordPrompt::visible() const {
    return txtPassword_ && (GetWindowLongPtrA(txtPassword_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void PasswordPrompt::offer() {
    if (visible()) return;  // its running 15 seconds are not restarted
    show();
    armTimer();
}

void PasswordPrompt::typed(char character) {
    if (visible()) {
        // The box is up but lost the focus for a moment: the character is the box's.
        SetFocus(txtPassword_);
        SendMessageA(txtPassword_, WM_CHAR, static_cast<unsigned char>(character), 0);
        return;
    }
    show();
    // The typed character becomes the first of the password, caret after it.
    const char text[2] = {character, '\0'};
    SetWindowTextA(txtPassword_, text);
    SendMessageA(txtPassword_, EM_SETSEL, 1, 1);
    armTimer();
}

void PasswordPrompt::show() {
    ShowCursor(TRUE);
    ShowWindow(label1_, SW_SHOW);
    ShowWindow(txtPassword_, SW_SHOW);
    SetFocus(txtPassword_);
}

void PasswordPrompt::armTimer() {
    KillTimer(cover_, timerId(CoverTimer::Timer2));
    SetTimer(cover_, timerId(CoverTimer::Timer2), milliseconds_, nullptr);
    timerArmed_ = true;
}

bool PasswordPrompt::onTimer(UINT_PTR id) {
    if (id == timerId(CoverTimer::CheckWait)) {
        onCheckWaitTimer();
        return true;
    }
    if (id != timerId(CoverTimer::Timer2)) return false;
    onTimer2();
    return true;
}

void PasswordPrompt::onTimer2() {
    // A password waiting for its check keeps the prompt up; the timer comes again.
    if (checkWaiting_) return;
    // A late tick after the timer was stopped must not hide the cursor again.
    if (!timerArmed_) {
        KillTimer(cover_, timerId(CoverTimer::Timer2));
        return;
    }
    SetWindowTextA(txtPassword_, "");
    stopTimer();
    hide();
    ShowCursor(FALSE);
}

// After a run of wrong passwords Enter checks only once the wait is over;
// meanwhile the cover says how long, and the box keeps its text.
void PasswordPrompt::startCheckWait(std::uint32_t milliseconds) {
    checkWaiting_ = true;
    const std::uint32_t seconds = (milliseconds + 999) / 1000;
    const std::string notice = "Too many wrong passwords. The password is checked in " + std::to_string(seconds) +
                               (seconds == 1 ? " second." : " seconds.");
    SetWindowTextA(lbCheckWait_, notice.c_str());
    layout();
    ShowWindow(lbCheckWait_, SW_SHOWNA);
    SendMessageA(txtPassword_, EM_SETREADONLY, TRUE, 0);
    SetTimer(cover_, timerId(CoverTimer::CheckWait), milliseconds, nullptr);
}

void PasswordPrompt::cancelCheckWait() {
    if (cover_) KillTimer(cover_, timerId(CoverTimer::CheckWait));
    if (!checkWaiting_) return;
    checkWaiting_ = false;
    if (lbCheckWait_) ShowWindow(lbCheckWait_, SW_HIDE);
    if (txtPassword_) SendMessageA(txtPassword_, EM_SETREADONLY, FALSE, 0);
}

void PasswordPrompt::onCheckWaitTimer() {
    const bool waiting = checkWaiting_;
    cancelCheckWait();
    if (!waiting) return;
    try {
        if (callbacks_.passwordKey) callbacks_.passwordKey(kEnterKey);
    } catch (...) {
        // The engine keeps its state on its own errors.
    }
}

LRESULT PasswordPrompt::onBoxCharacter(WPARAM wParam, LPARAM lParam) {
    const auto key = static_cast<std::int16_t>(static_cast<unsigned char>(wParam));
    // While a password waits for its check the box takes nothing more.
    if (checkWaiting_) return 0;
    if (key == kEnterKey && callbacks_.checkWaitMs) {
        if (const std::uint32_t wait = callbacks_.checkWaitMs()) {
            startCheckWait(wait);
            return 0;
        }
    }
    try {
        if (callbacks_.passwordKey) callbacks_.passwordKey(key);
    } catch (...) {
        // The engine keeps its state on its own errors; the box carries on.
    }
    // Enter only checks the password; the box takes no line break.
    if (key == kEnterKey) return 0;
    return DefSubclassProc(txtPassword_, WM_CHAR, wParam, lParam);
}

LRESULT CALLBACK PasswordPrompt::boxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                              DWORD_PTR self) noexcept {
    if (message == WM_CHAR && self) return reinterpret_cast<PasswordPrompt*>(self)->onBoxCharacter(wParam, lParam);
    return DefSubclassProc(box, message, wParam, lParam);
}

bool PasswordPrompt::colorStatic(HWND control, HDC dc, LRESULT& brush) const {
    if (!control || (control != label1_ && control != lbLastAttempt_ && control != lbCheckWait_)) return false;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(control == label1_ ? COLOR_HIGHLIGHTTEXT : COLOR_3DHIGHLIGHT));
    // The cover's own colour, so the labels sit on it without a box.
    brush = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOWFRAME));
    return true;
}

void PasswordPrompt::stopTimer() {
    if (cover_) KillTimer(cover_, timerId(CoverTimer::Timer2));
    timerArmed_ = false;
}

void PasswordPrompt::hide() {
    cancelCheckWait();
    if (label1_) ShowWindow(label1_, SW_HIDE);
    if (txtPassword_) ShowWindow(txtPassword_, SW_HIDE);
}

void PasswordPrompt::setLastAttempt(const std::string& text) {
    if (!lbLastAttempt_) return;
    SetWindowTextA(lbLastAttempt_, text.c_str());
    layout();
}

std::string PasswordPrompt::text() const {
    if (!txtPassword_) return {};
    const int length = GetWindowTextLengthA(txtPassword_);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(txtPassword_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

void PasswordPrompt::clear() {
    if (txtPassword_) SetWindowTextA(txtPassword_, "");
}

}  // namespace fernshade::win32
