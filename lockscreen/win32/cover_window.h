// The cover: what frmMain turns into while the workstation is locked. frmMain
// owns one CoverWindow, hands it every message first, and gives it to the
// engine and the lock sequences as their cover. The cover fills the whole virtual screen (every monitor);
// the password prompt and the pictures are laid out on the primary screen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/engine_ports.h"
#include "lockscreen/background.h"
#include "lockscreen/cover_geometry.h"
#include "lockscreen/win32/picture.h"
#include "settings/settings.h"

namespace fernshade::win32 {

// CheckWait: the wait before a password is checked after a run of wrong ones.
enum class CoverTimer : UINT_PTR { Timer1 = 1, Timer2 = 2, CheckWait = 3 };

inline void deleteFont(HFONT font) { DeleteObject(font); }
using OwnedFont = Owned<HFONT, deleteFont>;

class CoverWindow final : public CoverPort, public CoverWindowPort {
public:
    struct Callbacks {
        std::function<void(std::int16_t key)> passwordKey;  // one PASSWORD_KEY event per char typed in txtPassword
        std::function<bool()> isLocked;                      // protection state is LOCKED
        // How long a password typed now waits before it is checked; none when unset.
        std::function<std::uint32_t()> checkWaitMs;
        // Windows' own lock screen or a secure desktop has the input; never when unset.
        std::function<bool()> desktopLocked;
    };

    // How long the prompt stays up from its offer, whatever is typed meanwhile.
    static constexpr UINT kPromptMilliseconds = 15000;
    // Counting from 0, the ninth move over the locked cover offers the prompt.
    static constexpr std::int16_t kMovesBeforePrompt = 8;
    // Posted to frmMain when a picture read for the cover is ready; wParam its load's number.
    static constexpr UINT kPictureReadMessage = WM_APP + 4;

    CoverWindow(const Settings& settings, Callbacks callbacks);
    ~CoverWindow() override;
    CoverWindow(const CoverWindow&) = delete;
    CoverWindow& operator=(const CoverWindow&) = delete;

    // Creates Label1, txtPassword, lbLastAttempt and imgMain(1) as children.
    void attach(HWND frmMain);
    // Once at start-up: the prompt goes to the primary screen's bottom-right.
    void placePasswordPrompt();
    // Every message of frmMain goes here first; true = handled, result in `result`.
    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // CoverPort (the state machine's tick):
    bool isDesktopLocked() override { return callbacks_.desktopLocked && callbacks_.desktopLocked(); }
    void allwaysOnTop() override;
    void focusCover() override;
    void moveBackground() override;
    std::string passwordText() override;
    void clearPasswordText() override;

    // CoverWindowPort (the lock/unlock sequences):
    // The picture is read and decoded on a worker thread (a large file, a
    // network share): the cover never waits for it.
    void loadLockBackground() override;
    void setLastAttempt(const std::string& text) override;
    void showCursor(bool show) override;
    void setTimer1Interval(unsigned milliseconds) override;  // Timer1 = SetTimer(frmMain, 1, ms)
    bool showCover() override;
    void hideCover() override;
    void stopPromptTimer() override;
    void hidePrompt() override;

    // Where fernshade.jpg and fernshade_square.jpg lie; the program folder unless set.
    void setPictureFolder(fs::path folder) { pictureFolder_ = std::move(folder); }
    // Tests shorten the prompt's time; the program keeps kPromptMilliseconds.
    void setPromptMilliseconds(UINT milliseconds) { promptMilliseconds_ = milliseconds; }
    UINT promptMilliseconds() const { return promptMilliseconds_; }
    // What showCover fills: the virtual screen, or the desktop window when unknown.
    static PixelRect coverRect();

    HWND label1() const { return label1_; }
    HWND txtPassword() const { return txtPassword_; }
    HWND lbLastAttempt() const { return lbLastAttempt_; }
    // Says how long a password waits before it is checked; hidden otherwise.
    HWND lbCheckWait() const { return lbCheckWait_; }
    bool checkWaiting() const { return checkWaiting_; }
    HWND imgMain() const { return imgMain_.hwnd(); }
    bool promptVisible() const;
    // Between loadLockBackground and the picture's arrival (or the cover going).
    bool pictureLoading() const { return pictureLoading_; }
    // Between showCover and hideCover.
    bool coverUp() const { return coverUp_; }
    std::int16_t coverMouseMoves() const { return coverMouseMoves_; }
    const CoverBackground& background() const { return background_; }

private:
    // imgMain(1) as the background code sees it: twips on the primary screen.
    class Surface final : public PictureSurface {
    public:
        explicit Surface(CoverWindow& cover) : cover_(cover) {}
        std::optional<TwipSize> loadPicture(const fs::path& path) override;
        void setSize(TwipSize size) override;
        void moveTo(TwipPoint position) override;
        void setVisible(bool visible) override;

    private:
        CoverWindow& cover_;
    };

    struct Screen {
        TwipSize size;  // the primary screen, in twips
        int dpiX = 96;
        int dpiY = 96;
    };
    static Screen currentScreen();

    // Where a picture read on a worker waits for the window's thread.
    struct PictureHandOver {
        std::mutex mutex;
        unsigned generation = 0;
        bool ready = false;
        std::optional<PictureData> data;
    };

    void onPictureRead(unsigned generation);
    void onMouseMove();
    void onCharacter(char typed);
    void onPromptTimer();
    void startCheckWait(std::uint32_t milliseconds);
    void onCheckWaitTimer();
    void cancelCheckWait();
    void offerPrompt();
    void armPromptTimer();
    void layoutChildren();
    void placePicture();
    void sizeLastAttemptToText();
    void sizeLabelToText(HWND label);
    HWND createLabel(const char* text, DWORD style);

    static LRESULT CALLBACK passwordBoxProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    const Settings& settings_;
    Callbacks callbacks_;
    HWND frmMain_ = nullptr;
    HWND label1_ = nullptr;
    HWND txtPassword_ = nullptr;
    HWND lbLastAttempt_ = nullptr;
    HWND lbCheckWait_ = nullptr;
    WNDPROC passwordBoxDefault_ = nullptr;
    OwnedFont font_;
    ComApartment com_;  // before imgMain_: outlives its picture
    Picture imgMain_;
    Surface surface_{*this};
    ClockRandom random_;
    CoverBackground background_{settings_, surface_, random_};
    fs::path pictureFolder_;
    std::shared_ptr<PictureHandOver> handOver_ = std::make_shared<PictureHandOver>();
    unsigned pictureGeneration_ = 0;
    bool pictureLoading_ = false;
    UINT promptMilliseconds_ = kPromptMilliseconds;

    std::int16_t coverMouseMoves_ = 0;
    bool coverUp_ = false;
    bool checkWaiting_ = false;
    bool promptTimerArmed_ = false;
    bool promptPlaced_ = false;
    PromptLayout prompt_;
    TwipPoint picturePlace_;
    TwipSize pictureSize_;
    Screen screen_;
    PixelPoint coverOrigin_;
};

}  // namespace fernshade::win32
