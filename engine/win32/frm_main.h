// frmMain: the program's one permanent window. Hidden while the workstation is
// open, it owns the tray icon and menu, the hooks, the timers, the Bluetooth
// objects and the protection engine; while locked it is the cover.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "bluetooth/presence_polling.h"
#include "bluetooth/wcl.h"
#include "engine/engine_ports.h"
#include "engine/protection_engine.h"
#include "engine/win32/program_parts.h"
#include "engine/win32/tray_icon.h"
#include "engine/win32/win32_support.h"
#include "engine/win32/window.h"
#include "lockscreen/win32/keyblock_library.h"
#include "phones/favorite.h"
#include "settings/settings.h"

namespace fernshade::win32 {

enum class TimerId : UINT_PTR { Timer1 = 1, Timer2 = 2 };
enum class MenuCommand : UINT { Exit = 1001, Settings, Inactivate, Activate, Lock };

// The chosen phones as the presence test sees them.
class ChosenPhones final : public FavoriteAddresses {
public:
    explicit ChosenPhones(const FavoriteCollection& favorites) : favorites_(favorites) {}
    bool empty() const override { return favorites_.empty(); }
    bool isFavoriteAddress(const std::string& address) const override;

private:
    const FavoriteCollection& favorites_;
};

// Message boxes with an OK button and the default title.
class PlainMessages final : public MessagePort {
public:
    void showMessage(const std::string& text) override;
};

// The hidden child window that receives the hook library's notifications.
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

class FrmMain : public Window,
                public TrayPort,
                public CoverPort,
                public LockingPort,
                public PasswordCheckPort,
                public ActiveSettingPort,
                public PresencePort {
public:
    static constexpr char kClassName[] = "Fernshade.frmMain";

    explicit FrmMain(ProgramParts parts);
    ~FrmMain() override;

    // The Load event: the start-up sequence. Ends the process itself on a
    // fatal failure.
    void load();

    // TrayPort
    void enableItem(TrayItem item, bool enabled) override;
    void checkItem(TrayItem item, bool checked) override;
    void changeIcon(bool iconOn) override;
    // CoverPort
    bool isDesktopLocked() override;
    void allwaysOnTop() override;
    void focusCover() override;
    void moveBackground() override;
    std::string passwordText() override;
    void clearPasswordText() override;
    // LockingPort
    void lockComputer() override;
    void unlockComputer() override;
    void wrongCoverPassword() override;
    // PasswordCheckPort
    bool isUserPassword(const std::string& typed) override;
    // ActiveSettingPort
    void saveActive(std::int32_t active) override;
    // PresencePort
    int isPhoneNear() override;
    void startPhoneSearch() override;
    void stopPhoneSearch() override;
    bool hasChosenPhones() const override;

protected:
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void createWindows();
    void buildMenu();
    [[noreturn]] void fail(const std::string& message, UINT flags = MB_OK);

    void onTimer1();
    void onTrayNotify(LPARAM event);
    void onMenuCommand(MenuCommand command);
    void showTrayMenu();

    void exitCommand();
    void settingsCommand();
    void inactivateCommand();
    void activateCommand();
    void lockCommand();
    bool askAccessPassword();
    void releaseSequence();

    void writeLog(const std::string& event);
    void setTimer1Interval(UINT milliseconds);

    ProgramParts parts_;
    Settings currentSettings;
    ProtectionEngine engine_;
    KeyblockLibrary hooks_;
    HookWindow pctHook_{hooks_};
    TrayIcon tray_;
    OwnedMenu menuBar_;
    HMENU mPopupSys_ = nullptr;
    HICON activeIcon_ = nullptr;
    HICON inactiveIcon_ = nullptr;

    std::string dataFolder_;
    std::string settingsPath_;
    RECT desktopRect_{};

    std::unique_ptr<wcl::UiDispatcher> dispatcher_;
    std::unique_ptr<wcl::Host> wclHost_;
    std::unique_ptr<wcl::Client> wclClient_;
    std::unique_ptr<wcl::BluetoothDiscovery> wclBluetoothDiscovery_;
    std::unique_ptr<wcl::ProximitySender> wclProximitySender_;
    bool radioFound_ = false;
    std::string bluetoothStack_;
    FavoriteCollection colFavorites_;
    ChosenPhones chosenPhones_{colFavorites_};
    PlainMessages plainMessages_;
    std::unique_ptr<PresencePolling> presence_;

    bool timer1Running_ = false;
    bool ending_ = false;
};

}  // namespace fernshade::win32
