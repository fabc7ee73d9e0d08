#include "lockscreen/win32/cover_window.h"

#include <limits>
#include <string>
#include <thread>

#include "lockscreen/win32/program_windows.h"
#include "ui/win32/program_messages.h"

namespace fernshade::win32 {

CoverWindow::CoverWindow(const Settings& settings, Callbacks callbacks)
    : settings_(settings),
      callbacks_(std::move(callbacks)),
      prompt_({callbacks_.passwordKey, callbacks_.checkWaitMs}),
      pictureFolder_(programFolder()) {}

CoverWindow::~CoverWindow() {
    // Gone while this object and its prompt still answer the window's messages.
    if (hwnd()) DestroyWindow(hwnd());
}

namespace {

// The primary monitor's own resolution where each monitor has its own
// (Windows 8.1 and later); 0 where there is one for all.
UINT primaryMonitorDpi() {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto getDpi = [] {
        const HMODULE shcore = LoadLibraryW(systemFile(L"shcore.dll").c_str());
        return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    if (!getDpi) return 0;
    UINT dpiX = 0;
    UINT dpiY = 0;
    constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
    const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (FAILED(getDpi(primary, kEffectiveDpi, &dpiX, &dpiY))) return 0;
    return dpiY;
}

}  // namespace

PasswordPrompt::Primary CoverWindow::Screen::primary() const {
    return {dpiX, dpiY, twipsToPixels(static_cast<double>(size.width), dpiX)};
}

CoverWindow::Screen CoverWindow::currentScreen() {
    Screen screen;
    if (HDC dc = GetDC(nullptr)) {
        screen.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
        screen.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
    }
    if (const UINT dpi = primaryMonitorDpi()) screen.dpiX = screen.dpiY = static_cast<int>(dpi);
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

bool CoverWindow::create() {
    registerClass(kClassName, GetSysColorBrush(COLOR_WINDOWFRAME), nullptr);
    // A borderless tool window: never in the taskbar or the Alt+Tab list.
    if (!Window::create(kClassName, kMessageTitle, WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0, 0, 0, nullptr,
                        nullptr)) {
        return false;
    }
    screen_ = currentScreen();
    const PixelRect cover = coverRect();
    coverOrigin_ = {cover.left, cover.top};

    // The picture first and at the bottom, so the prompt is drawn over it.
    imgMain_.create(hwnd());
    SetWindowPos(imgMain_.hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    prompt_.create(hwnd(), screen_.primary());
    return true;
}

void CoverWindow::placePasswordPrompt() {
    screen_ = currentScreen();
    prompt_.place(fernshade::placePasswordPrompt(screen_.size), screen_.primary(), coverOrigin_);
}

void CoverWindow::placePicture() {
    if (!imgMain_.hwnd()) return;
    const PixelPoint at = toCoverPixels(picturePlace_, screen_.dpiX, screen_.dpiY, coverOrigin_);
    SetWindowPos(imgMain_.hwnd(), HWND_BOTTOM, at.x, at.y,
                 twipsToPixels(static_cast<double>(pictureSize_.width), screen_.dpiX),
                 twipsToPixels(static_cast<double>(pictureSize_.height), screen_.dpiY), SWP_NOACTIVATE);
}

LRESULT CoverWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case messageId(ProgramMessage::PictureRead): onPictureRead(static_cast<unsigned>(wParam)); return 0;
    case WM_MOUSEMOVE: onMouseMove(); return 0;
    case WM_CHAR: prompt_.typed(static_cast<char>(wParam)); return 0;
    case WM_TIMER:
        if (!prompt_.onTimer(wParam)) break;
        return 0;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) break;
        // The next locked tick shows it again.
        ShowWindow(hwnd(), SW_HIDE);
        return 0;
    case WM_SYSCOMMAND:
        if (!refusesSystemCommand(wParam)) break;
        return 0;
    case WM_LBUTTONDOWN:
        // A click on the cover is nothing.
        return 0;
    case WM_CLOSE:
        // Nobody closes the cover; it goes with the program.
        return 0;
    case WM_CTLCOLORSTATIC: {
        LRESULT brush = 0;
        if (!prompt_.colorStatic(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), brush)) break;
        return brush;
    }
    default: break;
    }
    return defaultProcedure(message, wParam, lParam);
}

// Nobody minimises, moves or closes the cover through its system commands.
bool CoverWindow::refusesSystemCommand(WPARAM command) const {
    if (!coverUp_) return false;
    switch (command & 0xFFF0) {
    case SC_MINIMIZE:
    case SC_MOVE:
    case SC_SIZE:
    case SC_CLOSE:
    case SC_KEYMENU:
    case SC_TASKLIST: return true;
    default: return false;
    }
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
    prompt_.offer();
}

// ---- what the tick uses ----

// A monitor added, moved or given another resolution: the prompt and the
// picture stay on the primary monitor, at its resolution.
void CoverWindow::followScreen(const PixelRect& cover) {
    const PixelPoint origin{cover.left, cover.top};
    const Screen screen = currentScreen();
    if (origin == coverOrigin_ && screen == screen_) return;
    coverOrigin_ = origin;
    screen_ = screen;
    prompt_.place(fernshade::placePasswordPrompt(screen_.size), screen_.primary(), coverOrigin_);
    placePicture();
}

void CoverWindow::allwaysOnTop() {
    if (!hwnd()) return;
    const PixelRect cover = coverRect();
    followScreen(cover);
    // A minimised window stays minimised through SetWindowPos: restore it first.
    if (IsIconic(hwnd())) ShowWindow(hwnd(), SW_RESTORE);
    SetWindowPos(hwnd(), HWND_TOPMOST, cover.left, cover.top, cover.width, cover.height, SWP_SHOWWINDOW);
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
}

void CoverWindow::focusCover() {
    if (!hwnd()) return;
    const HWND foreground = GetForegroundWindow();
    if (foreground != hwnd()) {
        // Windows lets a background process take the foreground only through
        // the input queue of the current foreground thread.
        const DWORD foregroundThread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
        const DWORD ownThread = GetCurrentThreadId();
        const bool attached = foregroundThread && foregroundThread != ownThread &&
                              AttachThreadInput(ownThread, foregroundThread, TRUE);
        SetForegroundWindow(hwnd());
        BringWindowToTop(hwnd());
        if (attached) AttachThreadInput(ownThread, foregroundThread, FALSE);
    } else if (GetActiveWindow() != hwnd()) {
        SetActiveWindow(hwnd());
    }
    // Never take the focus from the box while the prompt is up.
    const HWND target = promptVisible() ? prompt_.txtPassword() : hwnd();
    if (GetFocus() != target) SetFocus(target);
}

void CoverWindow::moveBackground() { background_.moveBackground(currentScreen().size); }

std::string CoverWindow::passwordText() { return prompt_.text(); }

void CoverWindow::clearPasswordText() { prompt_.clear(); }

// ---- CoverWindowPort ----

void CoverWindow::loadLockBackground() {
    followScreen(coverRect());
    imgMain_.clear();
    if (imgMain_.hwnd()) ShowWindow(imgMain_.hwnd(), SW_HIDE);
    const fs::path path = background_.beginLoad(pictureFolder_);
    const unsigned generation = ++pictureGeneration_;
    std::thread([handOver = handOver_, path, generation, window = hwnd()] {
        std::optional<PictureData> data = Picture::read(path);
        {
            const std::lock_guard<std::mutex> lock(handOver->mutex);
            if (generation < handOver->generation) return;  // a later lock's picture is there
            handOver->generation = generation;
            handOver->ready = true;
            handOver->data = std::move(data);
        }
        PostMessageA(window, messageId(ProgramMessage::PictureRead), generation, 0);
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

void CoverWindow::setLastAttempt(const std::string& text) { prompt_.setLastAttempt(text); }

void CoverWindow::showCursor(bool show) { ShowCursor(show ? TRUE : FALSE); }

void CoverWindow::setTickInterval(unsigned milliseconds) {
    if (callbacks_.tickInterval) callbacks_.tickInterval(milliseconds);
}

bool CoverWindow::showCover() {
    if (!hwnd() || !IsWindow(hwnd())) return false;
    // A menu or dialog of the program left open would stand over or under the
    // cover, and its keys (the menu's Exit) would still work.
    closeProgramWindows(hwnd());
    coverUp_ = true;
    allwaysOnTop();
    // The keyboard from the first moment: keys typed before the next tick
    // would otherwise go to the window behind.
    focusCover();
    const bool topmost = (GetWindowLongPtrA(hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    if (IsWindowVisible(hwnd()) && topmost) return true;
    coverUp_ = false;
    return false;
}

void CoverWindow::hideCover() {
    coverUp_ = false;
    if (hwnd()) ShowWindow(hwnd(), SW_HIDE);
    // Nothing of the picture is kept while the desk is open; one still on its
    // way is dropped when it comes.
    pictureLoading_ = false;
    imgMain_.clear();
}

void CoverWindow::stopPromptTimer() { prompt_.stopTimer(); }

void CoverWindow::hidePrompt() { prompt_.hide(); }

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
