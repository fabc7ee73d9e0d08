#include "lockscreen/win32/cover_window.h"

#include <limits>
#include <string>
#include <thread>

#include "engine/protection_types.h"
#include "lockscreen/win32/program_windows.h"
#include "security/password_text.h"

namespace fernshade::win32 {

namespace {

constexpr int kFontTenthsOfPoint = 975;  // "MS Sans Serif" 9.75 pt
// The warning stands this far above the prompt; the wait notice as far above it.
constexpr std::int32_t kPromptLineTwips = 270;

UINT_PTR timerId(CoverTimer timer) { return static_cast<UINT_PTR>(timer); }

void moveChild(HWND child, PixelPoint at, int width, int height) {
    if (child) SetWindowPos(child, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

CoverWindow::CoverWindow(const Settings& settings, Callbacks callbacks)
    : settings_(settings), callbacks_(std::move(callbacks)), pictureFolder_(programFolder()) {}

CoverWindow::~CoverWindow() {
    if (frmMain_ && IsWindow(frmMain_)) KillTimer(frmMain_, timerId(CoverTimer::Timer2));
    if (txtPassword_ && IsWindow(txtPassword_)) {
        // Back to the box's own procedure before this object is gone.
        SetWindowLongPtrA(txtPassword_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(passwordBoxDefault_));
        SetWindowLongPtrA(txtPassword_, GWLP_USERDATA, 0);
        DestroyWindow(txtPassword_);
    }
    for (HWND label : {label1_, lbLastAttempt_, lbCheckWait_}) {
        if (label && IsWindow(label)) DestroyWindow(label);
    }
}

CoverWindow::Screen CoverWindow::currentScreen() {
    Screen screen;
    if (HDC dc = GetDC(nullptr)) {
        screen.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
        screen.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
    }
    screen.size = {pixelsToTwips(GetSystemMetrics(SM_CXSCREEN), screen.dpiX),
                   pixelsToTwips(GetSystemMetrics(SM_CYSCREEN), screen.dpiY)};
    return screen;
}

PixelRect CoverWindow::coverRect() {
    const PixelRect virtualScreen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                                  GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    return coverRectangle(virtualScreen, desktop.right, desktop.bottom);
}

HWND CoverWindow::createLabel(const char* text, DWORD style) {
    return CreateWindowExA(0, "STATIC", text, WS_CHILD | SS_LEFT | SS_NOPREFIX | style, 0, 0, 0, 0, frmMain_, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

void CoverWindow::attach(HWND frmMain) {
    frmMain_ = frmMain;
    screen_ = currentScreen();
    const PixelRect cover = coverRect();
    coverOrigin_ = {cover.left, cover.top};

    font_.reset(CreateFontA(-MulDiv(kFontTenthsOfPoint, screen_.dpiY, 72 * 100), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                            FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, "MS Sans Serif"));

    // The picture first and at the bottom, so the prompt is drawn over it.
    imgMain_.create(frmMain_);
    SetWindowPos(imgMain_.hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    label1_ = createLabel("Password:", 0);
    txtPassword_ = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                                   WS_CHILD | WS_TABSTOP | ES_LEFT | ES_PASSWORD | ES_AUTOHSCROLL, 0, 0,
                                   twipsToPixels(kTxtPasswordSize.width, screen_.dpiX),
                                   twipsToPixels(kTxtPasswordSize.height, screen_.dpiY), frmMain_, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    lbLastAttempt_ = createLabel("", WS_VISIBLE);
    lbCheckWait_ = createLabel("", 0);
    if (txtPassword_) {
        SendMessageA(txtPassword_, EM_SETPASSWORDCHAR, '*', 0);
        SendMessageA(txtPassword_, EM_LIMITTEXT, kMaxPasswordLength, 0);
        SetWindowLongPtrA(txtPassword_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        passwordBoxDefault_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(txtPassword_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&passwordBoxProcedure)));
    }
    for (HWND control : {label1_, txtPassword_, lbLastAttempt_, lbCheckWait_}) {
        if (control) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    }
    sizeLastAttemptToText();
}

void CoverWindow::placePasswordPrompt() {
    screen_ = currentScreen();
    prompt_ = fernshade::placePasswordPrompt(screen_.size);
    promptPlaced_ = true;
    layoutChildren();
}

void CoverWindow::layoutChildren() {
    if (!promptPlaced_) return;
    moveChild(label1_, toCoverPixels(prompt_.label1, screen_.dpiX, screen_.dpiY, coverOrigin_),
              twipsToPixels(kLabel1Size.width, screen_.dpiX), twipsToPixels(kLabel1Size.height, screen_.dpiY));
    moveChild(txtPassword_, toCoverPixels(prompt_.txtPassword, screen_.dpiX, screen_.dpiY, coverOrigin_),
              twipsToPixels(kTxtPasswordSize.width, screen_.dpiX),
              twipsToPixels(kTxtPasswordSize.height, screen_.dpiY));
    if (lbLastAttempt_) {
        const PixelPoint at = toCoverPixels(prompt_.lbLastAttempt, screen_.dpiX, screen_.dpiY, coverOrigin_);
        SetWindowPos(lbLastAttempt_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (lbCheckWait_) {
        // One line above the warning, left-aligned with it.
        TwipPoint above = prompt_.lbLastAttempt;
        above.top -= kPromptLineTwips;
        const PixelPoint at = toCoverPixels(above, screen_.dpiX, screen_.dpiY, coverOrigin_);
        SetWindowPos(lbCheckWait_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CoverWindow::placePicture() {
    if (!imgMain_.hwnd()) return;
    const PixelPoint at = toCoverPixels(picturePlace_, screen_.dpiX, screen_.dpiY, coverOrigin_);
    SetWindowPos(imgMain_.hwnd(), HWND_BOTTOM, at.x, at.y,
                 twipsToPixels(static_cast<double>(pictureSize_.width), screen_.dpiX),
                 twipsToPixels(static_cast<double>(pictureSize_.height), screen_.dpiY), SWP_NOACTIVATE);
}

void CoverWindow::sizeLastAttemptToText() { sizeLabelToText(lbLastAttempt_); }

void CoverWindow::sizeLabelToText(HWND label) {
    if (!label) return;
    const int length = GetWindowTextLengthA(label);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowTextA(label, text.data(), length + 1);
    SIZE extent{};
    HDC dc = GetDC(label);
    if (!dc) return;
    HGDIOBJ previous = SelectObject(dc, font_.get());
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    GetTextExtentPoint32A(dc, text.c_str(), length, &extent);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    SetWindowPos(label, nullptr, 0, 0, extent.cx, metrics.tmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(label, nullptr, TRUE);
}

// The box's own Visible flag: it counts even while the cover itself is hidden.
bool CoverWindow::promptVisible() const {
    return txtPassword_ && (GetWindowLongPtrA(txtPassword_, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool CoverWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (!frmMain_) return false;
    switch (message) {
    case kPictureReadMessage: onPictureRead(static_cast<unsigned>(wParam)); break;
    case WM_MOUSEMOVE: onMouseMove(); break;
    case WM_CHAR: onCharacter(static_cast<char>(wParam)); break;
    case WM_TIMER:
        if (wParam == timerId(CoverTimer::CheckWait)) {
            onCheckWaitTimer();
            break;
        }
        if (wParam != timerId(CoverTimer::Timer2)) return false;
        onPromptTimer();
        break;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) return false;
        // The next locked tick shows it again.
        ShowWindow(frmMain_, SW_HIDE);
        break;
    case WM_SYSCOMMAND:
        // Nobody minimises, moves or closes the cover through its system commands.
        if (!coverUp_) return false;
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
        case SC_MOVE:
        case SC_SIZE:
        case SC_CLOSE:
        case SC_KEYMENU:
        case SC_TASKLIST: break;
        default: return false;
        }
        break;
    case WM_LBUTTONDOWN:
        // A click on the cover is nothing; the tray has its own callback message.
        break;
    case WM_CTLCOLORSTATIC: {
        const auto control = reinterpret_cast<HWND>(lParam);
        if (control != label1_ && control != lbLastAttempt_ && control != lbCheckWait_) return false;
        const auto dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(control == label1_ ? COLOR_HIGHLIGHTTEXT : COLOR_3DHIGHLIGHT));
        // The cover's own colour, so the labels sit on it without a box.
        result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOWFRAME));
        return true;
    }
    default: return false;
    }
    result = 0;
    return true;
}

void CoverWindow::onMouseMove() {
    const bool locked = callbacks_.isLocked && callbacks_.isLocked();
    if (coverMouseMoves_ < kMovesBeforePrompt || !locked) {
        // Moves while unlocked keep counting toward the next lock; stop at the
        // top rather than wrap into negative numbers.
        if (coverMouseMoves_ < std::numeric_limits<std::int16_t>::max()) ++coverMouseMoves_;
        return;
    }
    coverMouseMoves_ = 0;
    if (promptVisible()) return;  // its running 15 seconds are not restarted
    offerPrompt();
    armPromptTimer();
}

void CoverWindow::onCharacter(char typed) {
    if (promptVisible()) {
        // The box is up but lost the focus for a moment: the character is the box's.
        SetFocus(txtPassword_);
        SendMessageA(txtPassword_, WM_CHAR, static_cast<unsigned char>(typed), 0);
        return;
    }
    offerPrompt();
    // The typed character becomes the first of the password, caret after it.
    const char text[2] = {typed, '\0'};
    SetWindowTextA(txtPassword_, text);
    SendMessageA(txtPassword_, EM_SETSEL, 1, 1);
    armPromptTimer();
}

void CoverWindow::offerPrompt() {
    ShowCursor(TRUE);
    ShowWindow(label1_, SW_SHOW);
    ShowWindow(txtPassword_, SW_SHOW);
    SetFocus(txtPassword_);
}

void CoverWindow::armPromptTimer() {
    KillTimer(frmMain_, timerId(CoverTimer::Timer2));
    SetTimer(frmMain_, timerId(CoverTimer::Timer2), promptMilliseconds_, nullptr);
    promptTimerArmed_ = true;
}

// After a run of wrong passwords Enter checks only once the wait is over;
// meanwhile the cover says how long, and the box keeps its text.
void CoverWindow::startCheckWait(std::uint32_t milliseconds) {
    checkWaiting_ = true;
    const std::uint32_t seconds = (milliseconds + 999) / 1000;
    const std::string notice = "Too many wrong passwords. The password is checked in " + std::to_string(seconds) +
                               (seconds == 1 ? " second." : " seconds.");
    SetWindowTextA(lbCheckWait_, notice.c_str());
    sizeLabelToText(lbCheckWait_);
    ShowWindow(lbCheckWait_, SW_SHOWNA);
    SendMessageA(txtPassword_, EM_SETREADONLY, TRUE, 0);
    SetTimer(frmMain_, timerId(CoverTimer::CheckWait), milliseconds, nullptr);
}

void CoverWindow::cancelCheckWait() {
    if (frmMain_) KillTimer(frmMain_, timerId(CoverTimer::CheckWait));
    if (!checkWaiting_) return;
    checkWaiting_ = false;
    if (lbCheckWait_) ShowWindow(lbCheckWait_, SW_HIDE);
    if (txtPassword_) SendMessageA(txtPassword_, EM_SETREADONLY, FALSE, 0);
}

void CoverWindow::onCheckWaitTimer() {
    const bool waiting = checkWaiting_;
    cancelCheckWait();
    if (!waiting) return;
    try {
        if (callbacks_.passwordKey) callbacks_.passwordKey(kEnterKey);
    } catch (...) {
        // The engine keeps its state on its own errors.
    }
}

void CoverWindow::onPromptTimer() {
    // A password waiting for its check keeps the prompt up; the timer comes again.
    if (checkWaiting_) return;
    // A late tick after the timer was stopped must not hide the cursor again.
    if (!promptTimerArmed_) {
        KillTimer(frmMain_, timerId(CoverTimer::Timer2));
        return;
    }
    SetWindowTextA(txtPassword_, "");
    stopPromptTimer();
    hidePrompt();
    ShowCursor(FALSE);
}

LRESULT CALLBACK CoverWindow::passwordBoxProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* self = reinterpret_cast<CoverWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self || !self->passwordBoxDefault_) return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_CHAR) {
        const auto key = static_cast<std::int16_t>(static_cast<unsigned char>(wParam));
        // While a password waits for its check the box takes nothing more.
        if (self->checkWaiting_) return 0;
        if (key == kEnterKey && self->callbacks_.checkWaitMs) {
            if (const std::uint32_t wait = self->callbacks_.checkWaitMs()) {
                self->startCheckWait(wait);
                return 0;
            }
        }
        try {
            if (self->callbacks_.passwordKey) self->callbacks_.passwordKey(key);
        } catch (...) {
            // The engine keeps its state on its own errors; the box carries on.
        }
        // Enter only checks the password; the box takes no line break.
        if (key == kEnterKey) return 0;
    }
    return CallWindowProcA(self->passwordBoxDefault_, hwnd, message, wParam, lParam);
}

// ---- what the tick uses ----

void CoverWindow::allwaysOnTop() {
    if (!frmMain_) return;
    const PixelRect cover = coverRect();
    const PixelPoint origin{cover.left, cover.top};
    if (origin != coverOrigin_) {
        // A monitor was added or moved: the prompt and picture stay on the primary.
        coverOrigin_ = origin;
        layoutChildren();
        placePicture();
    }
    // A minimised window stays minimised through SetWindowPos: restore it first.
    if (IsIconic(frmMain_)) ShowWindow(frmMain_, SW_RESTORE);
    SetWindowPos(frmMain_, HWND_TOPMOST, cover.left, cover.top, cover.width, cover.height, SWP_SHOWWINDOW);
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
}

void CoverWindow::focusCover() {
    if (!frmMain_) return;
    const HWND foreground = GetForegroundWindow();
    if (foreground != frmMain_) {
        // Windows lets a background process take the foreground only through
        // the input queue of the current foreground thread.
        const DWORD foregroundThread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
        const DWORD ownThread = GetCurrentThreadId();
        const bool attached = foregroundThread && foregroundThread != ownThread &&
                              AttachThreadInput(ownThread, foregroundThread, TRUE);
        SetForegroundWindow(frmMain_);
        BringWindowToTop(frmMain_);
        if (attached) AttachThreadInput(ownThread, foregroundThread, FALSE);
    } else if (GetActiveWindow() != frmMain_) {
        SetActiveWindow(frmMain_);
    }
    // Never take the focus from the box while the prompt is up.
    const HWND target = promptVisible() ? txtPassword_ : frmMain_;
    if (GetFocus() != target) SetFocus(target);
}

void CoverWindow::moveBackground() { background_.moveBackground(currentScreen().size); }

std::string CoverWindow::passwordText() {
    if (!txtPassword_) return {};
    const int length = GetWindowTextLengthA(txtPassword_);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(txtPassword_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

void CoverWindow::clearPasswordText() {
    if (txtPassword_) SetWindowTextA(txtPassword_, "");
}

// ---- CoverWindowPort ----

void CoverWindow::loadLockBackground() {
    screen_ = currentScreen();
    imgMain_.clear();
    if (imgMain_.hwnd()) ShowWindow(imgMain_.hwnd(), SW_HIDE);
    const fs::path path = background_.beginLoad(pictureFolder_);
    const unsigned generation = ++pictureGeneration_;
    std::thread([handOver = handOver_, path, generation, window = frmMain_] {
        std::optional<PictureData> data = Picture::read(path);
        {
            const std::lock_guard<std::mutex> lock(handOver->mutex);
            if (generation < handOver->generation) return;  // a later lock's picture is there
            handOver->generation = generation;
            handOver->ready = true;
            handOver->data = std::move(data);
        }
        PostMessageA(window, kPictureReadMessage, generation, 0);
    }).detach();
    pictureLoading_ = true;
}

void CoverWindow::onPictureRead(unsigned generation) {
    std::optional<PictureData> data;
    {
        const std::lock_guard<std::mutex> lock(handOver_->mutex);
        if (handOver_->generation != generation || !handOver_->ready) return;
        handOver_->ready = false;
        data = std::move(handOver_->data);
        handOver_->data.reset();
    }
    // Read for a lock that has ended since, or been followed by another.
    if (generation != pictureGeneration_ || !pictureLoading_) return;
    pictureLoading_ = false;
    std::optional<TwipSize> natural;
    if (data) {
        if (const std::optional<HimetricSize> himetric = imgMain_.adopt(std::move(*data))) {
            natural = TwipSize{himetric->width, himetric->height};
        }
    }
    background_.pictureLoaded(natural, screen_.size);
}

void CoverWindow::setLastAttempt(const std::string& text) {
    if (!lbLastAttempt_) return;
    SetWindowTextA(lbLastAttempt_, text.c_str());
    sizeLastAttemptToText();
}

void CoverWindow::showCursor(bool show) { ShowCursor(show ? TRUE : FALSE); }

void CoverWindow::setTimer1Interval(unsigned milliseconds) {
    if (frmMain_) SetTimer(frmMain_, timerId(CoverTimer::Timer1), milliseconds, nullptr);
}

bool CoverWindow::showCover() {
    if (!frmMain_ || !IsWindow(frmMain_)) return false;
    // A menu or dialog of the program left open would stand over or under the
    // cover, and its keys (the menu's Exit) would still work.
    closeProgramWindows(frmMain_);
    coverUp_ = true;
    allwaysOnTop();
    // The keyboard from the first moment: keys typed before the next tick
    // would otherwise go to the window behind.
    focusCover();
    const bool topmost = (GetWindowLongPtrA(frmMain_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    if (IsWindowVisible(frmMain_) && topmost) return true;
    coverUp_ = false;
    return false;
}

void CoverWindow::hideCover() {
    coverUp_ = false;
    if (frmMain_) ShowWindow(frmMain_, SW_HIDE);
    // Nothing of the picture is kept while the desk is open; one still on its
    // way is dropped when it comes.
    pictureLoading_ = false;
    imgMain_.clear();
}

void CoverWindow::stopPromptTimer() {
    if (frmMain_) KillTimer(frmMain_, timerId(CoverTimer::Timer2));
    promptTimerArmed_ = false;
}

void CoverWindow::hidePrompt() {
    cancelCheckWait();
    if (label1_) ShowWindow(label1_, SW_HIDE);
    if (txtPassword_) ShowWindow(txtPassword_, SW_HIDE);
}

// ---- imgMain(1) ----

std::optional<TwipSize> CoverWindow::Surface::loadPicture(const fs::path& path) {
    const std::optional<HimetricSize> natural = cover_.imgMain_.load(path);
    if (!natural) return std::nullopt;
    return TwipSize{natural->width, natural->height};
}

void CoverWindow::Surface::setSize(TwipSize size) {
    cover_.pictureSize_ = size;
    cover_.placePicture();
}

void CoverWindow::Surface::moveTo(TwipPoint position) {
    cover_.picturePlace_ = position;
    cover_.placePicture();
}

void CoverWindow::Surface::setVisible(bool visible) {
    if (cover_.imgMain_.hwnd()) ShowWindow(cover_.imgMain_.hwnd(), visible ? SW_SHOWNA : SW_HIDE);
}

}  // namespace fernshade::win32
