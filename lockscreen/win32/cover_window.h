// The cover: the window that stands over every monitor while the workstation
// is locked, with the password prompt and the pictures laid out on the primary
// screen. frmMain creates it hidden at start-up and gives it to the engine and
// the lock sequences as their cover; it has its own handle and timers.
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
#include "lockscreen/win32/password_prompt.h"
#include "lockscreen/win32/picture.h"
#include "settings/settings.h"
#include "ui/win32/window.h"

namespace fernshade::win32 {

class CoverWindow final : public Window, public CoverPort, public CoverWindowPort {
public:
    struct Callbacks {
        std::function<void(std::int16_t key)> passwordKey;  // one PASSWORD_KEY event per char typed in txtPassword
        std::function<bool()> isLocked;                      // protection state is LOCKED
        // How long a password typed now waits before it is checked; none when unset.
        std::function<std::uint32_t()> checkWaitMs;
        // Windows' own lock screen or a secure desktop has the input; never when unset.
        std::function<bool()> desktopLocked;
        // The engine's tick (frmMain's Timer1) at a new interval; nothing when unset.
        std::function<void(unsigned milliseconds)> tickInterval;
    };

    static constexpr char kClassName[] = "Fernshade.cover";
    // How long the prompt stays up from its offer, whatever is typed meanwhile.
    static constexpr UINT kPromptMilliseconds = PasswordPrompt::kPromptMilliseconds;
    // Counting from 0, the ninth move over the locked cover offers the prompt.
    static constexpr std::int16_t kMovesBeforePrompt = 8;

    CoverWindow(const Settings& settings, Callbacks callbacks);
    ~CoverWindow() override;
    CoverWindow(const CoverWindow&) = delete;
    CoverWindow& operator=(const CoverWindow&) = delete;

    // The cover's window, hidden, with Label1, txtPassword, lbLastAttempt and
    // imgMain(1) as its children. false: no window.
    bool create();
    // Once at start-up: the prompt goes to the primary screen's bottom-right.
    void placePasswordPrompt();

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
    // The tick is frmMain's: handed on to it.
    void setTickInterval(unsigned milliseconds) override;
    bool showCover() override;
    void hideCover() override;
    void stopPromptTimer() override;
    void hidePrompt() override;

    // Where fernshade.jpg and fernshade_square.jpg lie; the program folder unless set.
    void setPictureFolder(fs::path folder) { pictureFolder_ = std::move(folder); }
    // Tests shorten the prompt's time; the program keeps kPromptMilliseconds.
    void setPromptMilliseconds(UINT milliseconds) { prompt_.setMilliseconds(milliseconds); }
    UINT promptMilliseconds() const { return prompt_.milliseconds(); }
    // What showCover fills: the virtual screen, or the desktop window when unknown.
    static PixelRect coverRect();

    HWND label1() const { return prompt_.label1(); }
    HWND txtPassword() const { return prompt_.txtPassword(); }
    HWND lbLastAttempt() const { return prompt_.lbLastAttempt(); }
    // Says how long a password waits before it is checked; hidden otherwise.
    HWND lbCheckWait() const { return prompt_.lbCheckWait(); }
    bool checkWaiting() const { return prompt_.checkWaiting(); }
    HWND imgMain() const { return imgMain_.hwnd(); }
    bool promptVisible() const { return prompt_.visible(); }
    // Between loadLockBackground and the picture's arrival (or the cover going).
    bool pictureLoading() const { return pictureLoading_; }
    // Between showCover and hideCover.
    bool coverUp() const { return coverUp_; }
    std::int16_t coverMouseMoves() const { return coverMouseMoves_; }
    const CoverBackground& background() const { return background_; }

protected:
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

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
        TwipSize size;  // the primary screen, in twips at its own resolution
        int dpiX = 96;
        int dpiY = 96;
        PasswordPrompt::Primary primary() const;
        bool operator==(const Screen&) const = default;
    };
    // The primary monitor, where the prompt and the pictures go.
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
    bool refusesSystemCommand(WPARAM command) const;
    void followScreen(const PixelRect& cover);
    void placePicture();

    const Settings& settings_;
    Callbacks callbacks_;
    PasswordPrompt prompt_;
    ComApartment com_;  // before imgMain_: outlives its picture
    Picture imgMain_;
    Surface surface_{*this};
    ClockRandom random_;
    CoverBackground background_{settings_, surface_, random_};
    fs::path pictureFolder_;
    std::shared_ptr<PictureHandOver> handOver_ = std::make_shared<PictureHandOver>();
    unsigned pictureGeneration_ = 0;
    bool pictureLoading_ = false;

    std::int16_t coverMouseMoves_ = 0;
    bool coverUp_ = false;
    TwipPoint picturePlace_;
    TwipSize pictureSize_;
    Screen screen_;
    PixelPoint coverOrigin_;
};

}  // namespace fernshade::win32
