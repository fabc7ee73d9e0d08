// frmMain: the program's one permanent window. Hidden while the workstation is
// open, it owns the tray icon and menu, the hooks, the engine's tick, the
// Bluetooth objects, the protection engine and the cover. It wires
// the subsystems together: each port the engine uses is implemented beside its
// subsystem, and frmMain hands them over.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "bluetooth/phone_presence.h"
#include "bluetooth/presence_history.h"
#include "bluetooth/presence_log.h"
#include "bluetooth/presence_polling.h"
#include "bluetooth/presence_tip.h"
#include "bluetooth/wcl.h"
#include "bluetooth/win32/bluetooth_messages.h"
#include "bluetooth/win32/window_dispatcher.h"
#include "engine/lock_sequences.h"
#include "engine/password_attempts.h"
#include "engine/program_state.h"
#include "engine/protection_engine.h"
#include "engine/win32/hook_friendly_check.h"
#include "engine/win32/phone_status_window.h"
#include "engine/win32/program_parts.h"
#include "engine/win32/session_actions.h"
#include "engine/win32/tray_menu.h"
#include "firstrun/win32/first_run_actions.h"
#include "lockscreen/win32/cover_window.h"
#include "lockscreen/win32/hook_window.h"
#include "lockscreen/win32/keyblock_library.h"
#include "lockscreen/win32/lock_restore_ports.h"
#include "lockscreen/win32/side_actions.h"
#include "phones/favorite.h"
#include "phones/inquiry_dialog.h"
#include "phones/win32/favorites_messages.h"
#include "phones/win32/frm_inquiry.h"
#include "platform/win32/registry.h"
#include "security/security_log.h"
#include "security/win32/access_prompt.h"
#include "security/win32/event_log.h"
#include "security/win32/local_time.h"
#include "security/win32/password_services.h"
#include "settings/active_setting.h"
#include "settings/data_folder.h"
#include "settings/settings.h"
#include "settings/settings_record.h"
#include "settings/policy.h"
#include "settings/win32/frm_settings.h"
#include "settings/win32/policy_registry.h"
#include "ui/win32/window.h"

namespace fernshade::win32 {

// Timer1: the engine's tick.
enum class TimerId : UINT_PTR { Timer1 = 1 };

class FrmMain : public Window {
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

protected:
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void createWindows();
    [[noreturn]] void fail(const std::string& message, UINT flags = MB_OK);
    // The phases of load(), in their order.
    void openDataFolder();
    void loadHookLibrary();
    void startBluetooth();
    void loadStores();
    void startProtection();
    // Timer1, the engine's tick, on this window.
    void setTickInterval(unsigned milliseconds);

    bool trayCommandsRefused();
    void onTrayNotify(LPARAM event);
    void onMenuCommand(MenuCommand command);

    void exitCommand();
    void settingsCommand();
    void phoneStatusCommand();
    void inactivateCommand();
    void activateCommand();
    void lockCommand();
    bool guardedByAccessPassword();
    void releaseSequence();
    void onEndSession();
    [[noreturn]] void endWithoutPassword();
    // Group Policy over the settings in use and the tray menu; a change that
    // comes while locked or while the settings window is open waits for the
    // next tick after it.
    void readPolicy();

    // Built in the order declared, and many take references to members above
    // them (the settings, the parts, the ports): keep each below what it uses.

    // The state the program keeps.
    ProgramParts parts_;
    Settings currentSettings;
    SettingsRecord settingsBuffer_{};  // all zeros until the record is read
    DataFolder dataFolder_{fs::path()};
    FavoriteCollection colFavorites_;
    bool radioFound_ = false;
    std::string bluetoothStack_;
    bool ending_ = false;

    // The subsystems, each with the ports it implements.
    WindowsLocalTimeText clock_;
    WindowsEventLog eventLog_;
    SecurityLog log_{clock_};
    WinRegistry registry_;
    RegistryPolicySource policySource_;
    SettingsPolicy policy_{policySource_, log_};
    bool policyPending_ = false;
    WindowsLockRestore lockRestore_;
    WindowsPasswordStore passwordStore_;
    HookFriendlyCheck passwordCheck_{passwordStore_.store()};
    KeyblockLibrary hooks_;
    HookWindow pctHook_{hooks_};
    TrayMenu tray_;
    CoverWindow cover_{currentSettings,
                       {[this](std::int16_t key) {
                            engine_.dispatchEvent(StateEvent::command(Command::PASSWORD_KEY, key));
                        },
                        [this] { return engine_.protectionState == ProtectionState::LOCKED; },
                        [this] { return attempts_.brake.waitBeforeCheckMs(); },
                        [this] { return parts_.session->isDesktopLocked(); },
                        [this](unsigned milliseconds) { setTickInterval(milliseconds); }}};
    SideActions sideActions_{currentSettings, parts_.shell ? *parts_.shell : SideActionsShell::windows()};
    SessionActions sessionActions_{*parts_.session, lockRestore_.get()};
    AccessPrompt accessPrompt_;
    ActiveSettingStore activeSetting_;
    PresenceHistory presenceHistory_;  // before presence_: the sender's pages go to it
    PresenceLog presenceLog_{presenceHistory_, clock_};  // in front of the history
    PhonePresence presence_;
    FavoritesMessages favoritesMessages_{tray_};
    FirstRunActions firstRun_{registry_, hooks_, passwordStore_.store()};

    // The engine over them.
    PasswordAttempts attempts_;
    LockSequences sequences_;
    ProtectionEngine engine_;

    // The Bluetooth layer, made at start-up.
    ChosenPhones chosenPhones_{colFavorites_};
    BluetoothMessages bluetoothMessages_;
    std::unique_ptr<WindowDispatcher> dispatcher_;
    std::unique_ptr<wcl::Host> wclHost_;
    std::unique_ptr<wcl::Client> wclClient_;
    std::unique_ptr<wcl::BluetoothDiscovery> wclBluetoothDiscovery_;
    std::unique_ptr<wcl::ProximitySender> wclProximitySender_;
    std::unique_ptr<PresencePolling> polling_;
    // frmInquiry: made at start and the discovery's receiver until the end.
    std::unique_ptr<PollingInquiry> inquiryServices_;
    std::unique_ptr<InquiryDialog> inquiryDialog_;
    std::unique_ptr<FrmInquiry> frmInquiry_;

    // What the dialogs may reach, and the settings dialog itself (created
    // hidden at start-up by its first SetBluetoothStack).
    WindowsShellOpen shellOpen_;
    ProgramState programState_;
    std::unique_ptr<FrmSettings> frmSettings_;
    // No window, no timer until opened.
    PhoneStatusWindow phoneStatus_;
};

}  // namespace fernshade::win32
