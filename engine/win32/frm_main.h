// frmMain: the program's one permanent window. Hidden while the workstation is
// open, it owns the tray icon and menu, the hooks, the timers, the Bluetooth
// objects and the protection engine; while locked it is the cover.
#pragma once

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bluetooth/presence_polling.h"
#include "bluetooth/wcl.h"
#include "engine/engine_ports.h"
#include "engine/lock_sequences.h"
#include "engine/program_state.h"
#include "engine/password_attempts.h"
#include "engine/protection_engine.h"
#include "engine/win32/hook_friendly_check.h"
#include "engine/win32/program_parts.h"
#include "engine/win32/restart.h"
#include "engine/win32/tray_icon.h"
#include "ui/win32/win32_support.h"
#include "ui/win32/window.h"
#include "lockscreen/win32/cover_window.h"
#include "lockscreen/win32/keyblock_library.h"
#include "lockscreen/win32/lock_restore_ports.h"
#include "lockscreen/win32/side_actions.h"
#include "phones/favorite.h"
#include "phones/favorites_store.h"
#include "phones/inquiry_dialog.h"
#include "phones/win32/frm_inquiry.h"
#include "platform/win32/registry.h"
#include "security/security_log.h"
#include "security/win32/local_time.h"
#include "security/win32/password_services.h"
#include "settings/data_folder.h"
#include "settings/settings.h"
#include "settings/settings_ports.h"
#include "settings/settings_record.h"
#include "settings/win32/frm_settings.h"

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
                public CoverWindowPort,
                public SideActionsPort,
                public LockPoliciesPort,
                public WorkstationLockPort,
                public SessionEndPort,
                public AccessPromptPort,
                public LogPort,
                public ActiveSettingPort,
                public PresencePort,
                public TrayMarksPort,
                public FavoritesLoaderPort,
                public FavoritesReadPort,
                public PasswordLoaderPort,
                public RegistryStringPort,
                public FirstRunPort {
public:
    static constexpr char kClassName[] = "Fernshade.frmMain";

    explicit FrmMain(ProgramParts parts);
    ~FrmMain() override;

    // The Load event: the start-up sequence. Ends the process itself on a
    // fatal failure.
    void load();

    // The settings dialog has closed (OK, Cancel or its close box).
    void settingActiveFalse();

    // The phone search dialog, modal over `owner` (the settings dialog's
    // "Add and Remove Phones"); returns when OK or Cancel has hidden it.
    void showPhoneSearch(HWND owner);
    std::size_t phoneCount() const { return colFavorites_.size(); }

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
    // CoverWindowPort
    void loadLockBackground() override;
    void setLastAttempt(const std::string& text) override;
    void showCursor(bool show) override;
    void setTimer1Interval(unsigned milliseconds) override;
    void showCover() override;
    void hideCover() override;
    void stopPromptTimer() override;
    void hidePrompt() override;
    // SideActionsPort
    void playActionSound() override;
    void monitorOff() override;
    void monitorOn() override;
    void executeFile(const std::string& commandLine) override;
    // LockPoliciesPort
    void applyLockPolicies() override;
    void clearLockPolicies() override;
    // WorkstationLockPort
    void lockWorkStation() override;
    // SessionEndPort
    void forcedLogoff() override;
    // AccessPromptPort
    std::string showAccessPrompt() override;
    void showInformation(const std::string& text) override;
    void waitBeforeCheck(std::uint32_t milliseconds) override;
    // LogPort
    void writeLog(std::string_view event) override;
    // ActiveSettingPort
    void saveActive(std::int32_t active) override;
    // PresencePort
    int isPhoneNear() override;
    void startPhoneSearch() override;
    void stopPhoneSearch() override;
    bool hasChosenPhones() const override;
    bool awaitingPass() const override { return awaitingPass_; }
    // TrayMarksPort
    void markActive(bool active) override;
    // FavoritesLoaderPort
    void readFavorites() override;
    // FavoritesReadPort
    void showMessage(const std::string& text) override;
    // PasswordLoaderPort
    void readPassword() override;
    // RegistryStringPort
    void writeString(const std::string& hive, const std::string& keyPath, const std::string& valueName,
                     const std::string& data) override;
    // FirstRunPort
    void listenOnMouseNow(bool on) override;
    bool showPasswordWindow() override;
    void showInstallationFinished() override;
    void disableScreensaverPassword() override;

protected:
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void createWindows();
    void buildMenu();
    [[noreturn]] void fail(const std::string& message, UINT flags = MB_OK);

    bool trayCommandsRefused();
    void onTrayNotify(LPARAM event);
    void onMenuCommand(MenuCommand command);
    void showTrayMenu();

    void exitCommand();
    void settingsCommand();
    void inactivateCommand();
    void activateCommand();
    void lockCommand();
    bool guardedByAccessPassword();
    void releaseSequence();
    void onEndSession();
    [[noreturn]] void endWithoutPassword();

    ProgramParts parts_;
    Settings currentSettings;
    SettingsRecord settingsBuffer_{};  // all zeros until the record is read
    std::filesystem::path dataFolderPath_;
    DataFolder dataFolder_{std::filesystem::path()};
    WindowsLocalTimeText clock_;
    std::unique_ptr<SecurityLog> log_;
    WinRegistry registry_;
    WindowsLockRestore lockRestore_;
    WindowsPasswordStore passwordStore_;
    HookFriendlyCheck passwordCheck_{passwordStore_.store()};

    KeyblockLibrary hooks_;
    PasswordAttempts attempts_;
    LockSequences sequences_;
    ProtectionEngine engine_;

    CoverWindow cover_{currentSettings,
                       {[this](std::int16_t key) {
                            engine_.dispatchEvent(StateEvent::command(Command::PASSWORD_KEY, key));
                        },
                        [this] { return engine_.protectionState == ProtectionState::LOCKED; },
                        [this] { return attempts_.brake.waitBeforeCheckMs(); }}};
    SideActions sideActions_{currentSettings};
    HookWindow pctHook_{hooks_};
    TrayIcon tray_;
    OwnedMenu menuBar_;
    HMENU mPopupSys_ = nullptr;
    HICON activeIcon_ = nullptr;
    HICON inactiveIcon_ = nullptr;

    FavoriteCollection colFavorites_;
    ChosenPhones chosenPhones_{colFavorites_};
    PlainMessages plainMessages_;

    std::unique_ptr<wcl::UiDispatcher> dispatcher_;
    std::unique_ptr<wcl::Host> wclHost_;
    std::unique_ptr<wcl::Client> wclClient_;
    std::unique_ptr<wcl::BluetoothDiscovery> wclBluetoothDiscovery_;
    std::unique_ptr<wcl::ProximitySender> wclProximitySender_;
    std::unique_ptr<PresencePolling> presence_;
    // frmInquiry: made at start and the discovery's receiver until the end.
    std::unique_ptr<PollingInquiry> inquiryServices_;
    std::unique_ptr<InquiryDialog> inquiryDialog_;
    std::unique_ptr<FrmInquiry> frmInquiry_;
    bool awaitingPass_ = false;
    bool radioFound_ = false;
    std::string bluetoothStack_;

    bool ending_ = false;

    // What the dialogs may reach, and the settings dialog itself (created
    // hidden at start-up by its first SetBluetoothStack).
    WindowsShellOpen shellOpen_;
    ProgramState programState_;
    std::unique_ptr<FrmSettings> frmSettings_;
};

}  // namespace fernshade::win32
