#include "engine/win32/frm_main.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "bluetooth/stack_detection.h"
#include "bluetooth/win32/window_dispatcher.h"
#include "engine/win32/one_copy.h"
#include "engine/start_mode.h"
#include "lockscreen/win32/program_windows.h"
#include "phones/favorites_store.h"
#include "platform/debug_log.h"
#include "security/first_run_password_rules.h"
#include "settings/settings_load.h"
#include "ui/win32/program_messages.h"
#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

namespace {

constexpr DWORD kStartupWait = 5000;
constexpr DWORD kExitWait = 500;
constexpr DWORD kReleaseWait = 2000;

// %APPDATA% read wide, so that a user folder outside the ANSI code page still
// makes a valid path.
fs::path applicationDataFolder() {
    const DWORD size = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    std::wstring value(size, L'\0');
    const DWORD length = size ? GetEnvironmentVariableW(L"APPDATA", value.data(), size) : 0;
    value.resize(length < size ? length : 0);
    return fs::path(value) / L"Bluetooth PC Fernshade";
}

}  // namespace

// ---- frmMain ----

FrmMain::FrmMain(ProgramParts parts)
    : parts_(std::move(parts)),
      activeSetting_(currentSettings, dataFolder_, [this] { PostMessageA(hwnd(), messageId(ProgramMessage::SettingsNotSaved), 0, 0); }),
      presence_(colFavorites_, [this] { fail(kSearchStartFailedMessage, MB_OK | MB_ICONINFORMATION); }),
      attempts_(currentSettings,
                PasswordAttemptsPorts{log_, cover_, sessionActions_, accessPrompt_, passwordCheck_, hooks_}),
      sequences_(currentSettings,
                 LockSequencePorts{log_, cover_, sideActions_, hooks_, lockRestore_, sessionActions_}, attempts_),
      engine_(currentSettings,
              EnginePorts{presence_, hooks_, tray_, cover_, sequences_, passwordCheck_, activeSetting_}),
      programState_{currentSettings,
                    colFavorites_,
                    dataFolder_,
                    radioFound_,
                    bluetoothStack_,
                    programFolder(),
                    passwordCheck_,
                    [this](const std::string& password) {
                        // The key derivation runs beside the thread that answers the keyboard hook.
                        return runBesideHook([this, password] {
                            return passwordStore_.store().save(password, PasswordStore::OnWriteFailure::KeepOldPassword);
                        });
                    },
                    [this] { log_.clearLog(); },
                    [this] { log_.openLog(shellOpen_); },
                    [this] { settingActiveFalse(); },
                    [this] { showPhoneSearch(frmSettings_ ? frmSettings_->hwnd() : hwnd()); },
                    [this] { phoneStatus_.show(frmSettings_ ? frmSettings_->hwnd() : hwnd()); }},
      phoneStatus_([this] {
          return phoneStatus(presenceHistory_, colFavorites_, currentSettings.LockTimePhone,
                             std::chrono::steady_clock::now());
      }) {
    // Initialize event: the extended common controls; a failure changes nothing.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_USEREX_CLASSES};
    InitCommonControlsEx(&controls);
    createWindows();
}

FrmMain::~FrmMain() = default;

void FrmMain::createWindows() {
    registerClass(kClassName, GetSysColorBrush(COLOR_WINDOWFRAME), tray_.activeIcon());
    // A borderless tool window: never in the taskbar or the Alt+Tab list.
    if (!Window::create(kClassName, kMessageTitle, WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0, 0, 0,
                        nullptr, nullptr)) {
        throw std::runtime_error("cannot create the main window");
    }
    if (!cover_.create()) throw std::runtime_error("cannot create the cover");
    sideActions_.attach(hwnd());
    accessPrompt_.setOwner(hwnd());
    firstRun_.setOwner(hwnd());
    pctHook_.create(hwnd());
    frmSettings_ = std::make_unique<FrmSettings>(programState_, hwnd());
    frmSettings_->model().setPolicy(&policy_.overlay());
    activeSetting_.setPolicy(&policy_.overlay());
}

void FrmMain::fail(const std::string& message, UINT flags) {
    win32::showMessage(nullptr, message, flags);
    endProgramNow(1);
}

// Start-up in phases, each needing what the ones before it set up.
void FrmMain::load() {
    openDataFolder();
    loadHookLibrary();
    tray_.addIcon(hwnd());  // 15
    startBluetooth();  // 16, 17
    frmSettings_->SetBluetoothStack(bluetoothStack_);  // creates the settings window, hidden
    loadStores();
    startProtection();
}

// First: the log it opens records every later step, and a lock left behind by
// a run that ended while locked is put back before anything can lock again.
void FrmMain::openDataFolder() {
    tray_.enableItem(TrayItem::Active, false);  // 1
    pctHook_.hookCursorDone = false;            // 2
    dataFolder_ = DataFolder(applicationDataFolder());  // 3
    // A user the installer never saw would otherwise get a program that can keep nothing.
    std::error_code folderError;
    fs::create_directories(dataFolder_.docFolder(), folderError);
    log_.setPath(dataFolder_.logPath());
    presenceLog_.setFolder(dataFolder_.docFolder());
    log_.setEventReport(&eventLog_);
    log_.writeLog("FERNSHADE! STARTED");  // 4
    cover_.placePasswordPrompt();  // 5
    // 6: the desktop's rectangle is read by the cover itself each time it goes up (the whole virtual screen).
    // 7: what a run that ended while locked switched is put back, exactly as it was.
    lockRestore_.get().restoreFromStore();
}

// Before the icon and the radio: without the hook library the program ends at
// once, having started nothing that must be stopped.
void FrmMain::loadHookLibrary() {
    switch (hooks_.load(programFolder() / L"dll" / L"keyblock.dll")) {  // 8, 9
    case KeyblockLibrary::LoadResult::NoLibrary: fail("Unable to load keyblock dll, Fernshade! terminates!");
    case KeyblockLibrary::LoadResult::NoEntryPoint: fail("Unable to find entry point, Fernshade! terminates!");
    case KeyblockLibrary::LoadResult::Loaded: break;
    }
    hooks_.installHooks(pctHook_.hwnd());  // 10, 11
    hooks_.listenOnMouseNow(false);        // 12
    pumpingWait(kStartupWait);             // 13

    // 14: out of the shell's task list. The window is an unowned hidden tool
    // window, which no task list shows; say so once more in case a style changed.
    SetWindowLongPtrA(hwnd(), GWL_EXSTYLE, GetWindowLongPtrA(hwnd(), GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
}

// The chosen phones and the settings, which decide how protection starts.
void FrmMain::loadStores() {
    FavoritesFileLoader favorites(dataFolder_.favoritesPath(), colFavorites_, favoritesMessages_);  // 18
    const SettingsLoadOutcome loaded = loadSettings(dataFolder_, settingsBuffer_, currentSettings,
                                                    SettingsLoadPorts{tray_, favorites, passwordStore_, firstRun_, firstRun_});
    if (loaded.firstRunAbandoned) endWithoutPassword();
    currentSettings.OperationMode = 0;  // 19
    policyPending_ = true;
    readPolicy();
}

// Last: the search and the tick start only once the settings they follow are read.
void FrmMain::startProtection() {
    if (radioFound_) {  // 20
        currentSettings.BluetoothAccess = 1;
        WCLSetupProximity(*wclProximitySender_, bluetoothStack_, *polling_);
        presence_.startPhoneSearch();
    } else {
        fail(kNoBluetoothMessage);
    }

    engine_.enterInitialState();  // 21
    setTickInterval(kTickInterval);  // 22
}

// The Bluetooth objects, the presence polling over them, the phone search
// dialog that receives every discovery, and the radio and stack found.
void FrmMain::startBluetooth() {
    dispatcher_ = std::make_unique<WindowDispatcher>();
    wclHost_ = std::make_unique<wcl::Host>();
    wclClient_ = std::make_unique<wcl::Client>();
    wclBluetoothDiscovery_ = std::make_unique<wcl::BluetoothDiscovery>(*parts_.radio, *dispatcher_);
    wclProximitySender_ = std::make_unique<wcl::ProximitySender>(*parts_.radio, *dispatcher_);
    polling_ = std::make_unique<PresencePolling>(*wclProximitySender_, *wclBluetoothDiscovery_, *wclHost_,
                                                 chosenPhones_, bluetoothMessages_);
    presence_.setPageHistory(&presenceLog_);
    presence_.bind(*polling_, *wclProximitySender_);
    wclHost_->open();
    inquiryServices_ = std::make_unique<PollingInquiry>(*polling_);
    inquiryDialog_ = std::make_unique<InquiryDialog>(colFavorites_, dataFolder_.favoritesPath(), *inquiryServices_);
    frmInquiry_ = std::make_unique<FrmInquiry>(*inquiryDialog_);
    polling_->setInquiryDialog(inquiryDialog_.get());

    radioFound_ = WCLFindRadio(*wclBluetoothDiscovery_, bluetoothStack_) != 0;
    polling_->setBluetoothStack(bluetoothStack_);
}

void FrmMain::setTickInterval(unsigned milliseconds) {
    SetTimer(hwnd(), static_cast<UINT_PTR>(TimerId::Timer1), milliseconds, nullptr);
}

LRESULT FrmMain::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (tray_.handleTaskbarCreated(message)) return 0;
    switch (message) {
    case TrayIcon::kCallbackMessage:
        if (wParam == TrayIcon::kIconId) onTrayNotify(lParam);
        return 0;
    case WM_TIMER:
        if (wParam == static_cast<UINT_PTR>(TimerId::Timer1) && !ending_) {
            // The radio's quiet passes wait for the tick, which then sees the newest.
            if (dispatcher_) dispatcher_->runQueued();
            engine_.tick();
            if (policyPending_) readPolicy();
            presenceLog_.keep(currentSettings.KeepPresenceLog == 1);
            presenceLog_.noteState(engine_.protectionState, colFavorites_, std::chrono::steady_clock::now());
        }
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == 0 && lParam == 0) onMenuCommand(static_cast<MenuCommand>(LOWORD(wParam)));
        return 0;
    case messageId(ProgramMessage::SettingsNotSaved):
        win32::showMessage(nullptr, activeSetting_.notSavedMessage(), MB_OK | MB_ICONWARNING);
        return 0;
    case WM_SETTINGCHANGE:
        if (announcesPolicyChange(message, lParam)) {
            policyPending_ = true;
            readPolicy();
        }
        return defaultProcedure(message, wParam, lParam);
    case WM_CLOSE:
        // Only the exit command ends the program.
        return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
        if (wParam) onEndSession();
        return 0;
    case WM_DESTROY:
        releaseSequence();
        PostQuitMessage(0);
        return 0;
    default: return defaultProcedure(message, wParam, lParam);
    }
}

// A tray command must not run under the cover or under a window of the
// program that waits for the user: Exit would destroy frmMain beneath it.
bool FrmMain::trayCommandsRefused() {
    if (ending_ || cover_.coverUp()) return true;
    const HWND open = openProgramWindow(hwnd());
    if (!open && IsWindowEnabled(hwnd())) return false;
    if (open) SetForegroundWindow(open);  // show the user what waits for them
    return true;
}

void FrmMain::onTrayNotify(LPARAM event) {
    const UINT action = static_cast<UINT>(event);
    if ((action == WM_LBUTTONDBLCLK || action == WM_RBUTTONUP) && trayCommandsRefused()) return;
    switch (action) {
    case WM_MOUSEMOVE:
        // Written when the pointer rests on the icon, not every second: a tip
        // nobody reads costs nothing.
        tray_.setTip(presenceTip(engine_.protectionState, presenceHistory_, colFavorites_,
                                 std::chrono::steady_clock::now()));
        break;
    case WM_LBUTTONDBLCLK:
        if (currentSettings.Active == 1 && !engine_.dialogOpen) lockCommand();
        break;
    case WM_RBUTTONUP:
        // While the settings window is up, the icon brings it forward instead
        // of offering the menu a second time.
        if (frmSettings_ && frmSettings_->shown()) {
            SetForegroundWindow(frmSettings_->hwnd());
        } else {
            tray_.showMenu(hwnd());
        }
        break;
    default: break;
    }
}

void FrmMain::onMenuCommand(MenuCommand command) {
    if (trayCommandsRefused()) return;
    switch (command) {
    case MenuCommand::Exit: exitCommand(); break;
    case MenuCommand::Settings: settingsCommand(); break;
    case MenuCommand::Inactivate: inactivateCommand(); break;
    case MenuCommand::Activate: activateCommand(); break;
    case MenuCommand::Lock: lockCommand(); break;
    case MenuCommand::PhoneStatus: phoneStatusCommand(); break;
    }
}

bool FrmMain::guardedByAccessPassword() {
    return currentSettings.Access == 1 && !engine_.withDialogOpen([this] { return attempts_.askAccessPassword(); });
}

void FrmMain::readPolicy() {
    if (engine_.protectionState == ProtectionState::LOCKED || engine_.dialogOpen) return;
    policyPending_ = false;
    policy_.refresh(currentSettings);
    tray_.forbidItem(TrayItem::Exit, policy_.policy().noExit());
    tray_.forbidItem(TrayItem::Inactive, policy_.policy().noInactivate());
}

void FrmMain::exitCommand() {
    if (policy_.policy().noExit()) return;
    if (guardedByAccessPassword()) return;
    log_.writeLog("FERNSHADE! EXIT");
    ending_ = true;
    KillTimer(hwnd(), static_cast<UINT_PTR>(TimerId::Timer1));
    cover_.stopPromptTimer();
    tray_.removeIcon();
    pumpingWait(kExitWait);
    // The program's other windows are modal and closed by the time a menu
    // command runs, so the main window is the last one.
    DestroyWindow(hwnd());
}

// Windows may end the process as soon as this returns: nothing of the lock may
// outlive the session, and the log says that the program ended.
void FrmMain::onEndSession() {
    if (ending_) return;
    lockRestore_.get().unlock();
    log_.writeLog("FERNSHADE! EXIT");
    ending_ = true;
    KillTimer(hwnd(), static_cast<UINT_PTR>(TimerId::Timer1));
    cover_.stopPromptTimer();
}

void FrmMain::releaseSequence() {
    hooks_.release();  // unhooks the keyboard, then the mouse, then frees the library
    if (polling_) polling_->setInquiryDialog(nullptr);
    presence_.stopPhoneSearch();
    if (wclHost_) wclHost_->close();
    pumpingWait(kReleaseWait);
}

void FrmMain::settingsCommand() {
    if (guardedByAccessPassword()) return;
    log_.writeLog("FERNSHADE! SETTINGS OPENED");
    presence_.stopPhoneSearch();
    hooks_.listenOnMouseNow(false);
    engine_.dialogOpened();
    // Returns when the window is hidden or destroyed; it closes the dialog in the engine itself.
    frmSettings_->show();
    engine_.settingsClosed();
    presence_.startPhoneSearch();
}

// Protection goes on while the window is open: it is there to watch it.
void FrmMain::phoneStatusCommand() {
    if (guardedByAccessPassword()) return;
    phoneStatus_.show(hwnd());
}

void FrmMain::settingActiveFalse() { engine_.dialogClosed(); }

void FrmMain::showPhoneSearch(HWND owner) {
    if (frmInquiry_) frmInquiry_->show(owner);
}

void FrmMain::inactivateCommand() {
    if (policy_.policy().noInactivate()) return;
    if (guardedByAccessPassword()) return;
    log_.writeLog("FERNSHADE! INACTIVATED");
    engine_.dispatchEvent(StateEvent::command(Command::INACTIVATE));
    tray_.checkItem(TrayItem::Inactive, true);
    tray_.checkItem(TrayItem::Active, false);
}

void FrmMain::activateCommand() {
    if (guardedByAccessPassword()) return;
    log_.writeLog("FERNSHADE! ACTIVATED");
    engine_.dispatchEvent(StateEvent::command(Command::ACTIVATE));
    tray_.checkItem(TrayItem::Inactive, false);
    tray_.checkItem(TrayItem::Active, true);
}

void FrmMain::lockCommand() { engine_.dispatchEvent(StateEvent::command(Command::LOCK_NOW)); }

// The user would rather stop than try the password again. Nothing of the
// first run has been stored, so it comes back at the next start.
void FrmMain::endWithoutPassword() {
    tray_.removeIcon();
    win32::showMessage(nullptr, std::string(kEndedWithoutPassword), MB_OK | MB_ICONINFORMATION);
    log_.writeLog("FERNSHADE! EXIT");
    hooks_.release();
    endProgramNow(0);
}

// ---- Entry procedure ----

int runProgram(ProgramParts parts) {
    // The Bluetooth threads' failures reach a debugger as the windows' do.
    setDebugLogSink(&debugLog);
    std::vector<std::string> arguments;
    for (int i = 1; i < __argc; ++i) arguments.emplace_back(__argv[i] ? __argv[i] : "");
    OneCopy oneCopy;
    if (startModeFor(arguments) == StartMode::RestoreAndExit) {
        // Held until the end, so that no copy starts and locks half-way through.
        if (!oneCopy.claim()) {
            std::fprintf(stderr, "%s\n", kRestoreRefusedMessage);
            return kRestoreRefusedExitCode;
        }
        return restoreLockChangesAndExit();
    }
    if (!oneCopy.claim()) {
        win32::showMessage(nullptr, kAlreadyRunningMessage, MB_OK | MB_ICONINFORMATION);
        return 1;
    }
    try {
        FrmMain frmMain(std::move(parts));
        frmMain.load();
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return 0;
    } catch (const std::exception& error) {
        debugLog(error.what());
        return 1;
    }
}

}  // namespace fernshade::win32
