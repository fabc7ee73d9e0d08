#include "engine/win32/frm_main.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "bluetooth/phone_targets.h"
#include "bluetooth/stack_detection.h"
#include "bluetooth/win32/window_dispatcher.h"
#include "engine/win32/one_copy.h"
#include "engine/start_mode.h"
#include "ui/win32/resource_ids.h"
#include "firstrun/win32/installation_finished.h"
#include "lockscreen/win32/program_windows.h"
#include "lockscreen/policy_switches.h"
#include "security/win32/access_prompt.h"
#include "security/first_run_password_rules.h"
#include "security/win32/first_run_password.h"
#include "settings/settings_load.h"

namespace fernshade::win32 {

namespace {

// Posted by a handler that must not open a modal box itself: the state
// machine would tick again underneath it.
constexpr UINT kSettingsNotSavedMessage = WM_APP + 3;

constexpr DWORD kStartupWait = 5000;
constexpr DWORD kExitWait = 500;
constexpr DWORD kReleaseWait = 2000;

// 255 twips at the usual 15 twips a pixel.
constexpr int kHookWindowSize = 17;

UINT menuId(TrayItem item) {
    switch (item) {
    case TrayItem::Exit: return static_cast<UINT>(MenuCommand::Exit);
    case TrayItem::Settings: return static_cast<UINT>(MenuCommand::Settings);
    case TrayItem::Inactive: return static_cast<UINT>(MenuCommand::Inactivate);
    case TrayItem::Active: return static_cast<UINT>(MenuCommand::Activate);
    case TrayItem::Lock: return static_cast<UINT>(MenuCommand::Lock);
    }
    return 0;
}

// %APPDATA% read wide, so that a user folder outside the ANSI code page still
// makes a valid path.
std::filesystem::path applicationDataFolder() {
    const DWORD size = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    std::wstring value(size, L'\0');
    const DWORD length = size ? GetEnvironmentVariableW(L"APPDATA", value.data(), size) : 0;
    value.resize(length < size ? length : 0);
    return std::filesystem::path(value) / L"Bluetooth PC Fernshade";
}

}  // namespace

bool ChosenPhones::isFavoriteAddress(const std::string& address) const {
    bool found = false;
    for (const clsFavorite& favorite : favorites_) found = sameAddress(address, favorite.sFavoriteAddress) || found;
    return found;
}

// These boxes carry the application's own short title, not the product name.
void PlainMessages::showMessage(const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), "Fernshade", MB_OK | MB_SETFOREGROUND);
}

// ---- pctHook ----

bool HookWindow::create(HWND parent) {
    static constexpr char kHookClass[] = "Fernshade.pctHook";
    registerClass(kHookClass, nullptr, nullptr);
    return Window::create(kHookClass, "", WS_CHILD, 0, 0, 0, kHookWindowSize, kHookWindowSize, parent, nullptr);
}

LRESULT HookWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR:
        hookCursorDone = true;
        return 0;
    case WM_MOUSEMOVE:
        // The library may hand over one cursor of its own; it becomes ours to destroy.
        if (!hookCursorDone) {
            if (HCURSOR cursor = hooks_.getLastCursor()) {
                hookCursorDone = true;
                DestroyCursor(cursor);
            }
        }
        return 0;
    default: return defaultProcedure(message, wParam, lParam);
    }
}

// ---- frmMain ----

FrmMain::FrmMain(ProgramParts parts)
    : parts_(std::move(parts)),
      attempts_(currentSettings,
                PasswordAttemptsPorts{*this, *this, *this, *this, passwordCheck_, hooks_}),
      sequences_(currentSettings, LockSequencePorts{*this, *this, *this, hooks_, *this, *this}, attempts_),
      engine_(currentSettings,
              EnginePorts{*this, hooks_, *this, *this, sequences_, passwordCheck_, *this}),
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
                    [this] {
                        if (log_) log_->clearLog();
                    },
                    [this] {
                        if (log_) log_->openLog(shellOpen_);
                    },
                    [this] { settingActiveFalse(); },
                    [this] { showPhoneSearch(frmSettings_ ? frmSettings_->hwnd() : hwnd()); }} {
    attempts_.bind(engine_);
    sequences_.bind(engine_);
    // Initialize event: the extended common controls; a failure changes nothing.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_USEREX_CLASSES};
    InitCommonControlsEx(&controls);
    activeIcon_ = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(FERNSHADE_ICON_ACTIVE));
    inactiveIcon_ = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(FERNSHADE_ICON_INACTIVE));
    createWindows();
}

FrmMain::~FrmMain() = default;

void FrmMain::createWindows() {
    registerClass(kClassName, GetSysColorBrush(COLOR_WINDOWFRAME), activeIcon_);
    // A borderless tool window: never in the taskbar or the Alt+Tab list.
    if (!Window::create(kClassName, kMessageTitle, WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0, 0, 0,
                        nullptr, nullptr)) {
        throw std::runtime_error("cannot create the main window");
    }
    cover_.attach(hwnd());
    sideActions_.attach(hwnd());
    pctHook_.create(hwnd());
    buildMenu();
    frmSettings_ = std::make_unique<FrmSettings>(programState_, hwnd());
}

void FrmMain::buildMenu() {
    menuBar_.reset(CreateMenu());
    mPopupSys_ = CreatePopupMenu();
    AppendMenuA(mPopupSys_, MF_STRING, menuId(TrayItem::Exit), "&Exit");
    AppendMenuA(mPopupSys_, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(mPopupSys_, MF_STRING, menuId(TrayItem::Settings), "&Settings...");
    AppendMenuA(mPopupSys_, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(mPopupSys_, MF_STRING | MF_CHECKED, menuId(TrayItem::Inactive), "&Inactivate");
    AppendMenuA(mPopupSys_, MF_STRING | MF_CHECKED, menuId(TrayItem::Active), "&Activate");
    AppendMenuA(mPopupSys_, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(mPopupSys_, MF_STRING, menuId(TrayItem::Lock), "&Lock");
    // The menu bar owns the pop-up, so one DestroyMenu frees both.
    AppendMenuA(menuBar_.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(mPopupSys_), "&SysTray");
}

void FrmMain::fail(const std::string& message, UINT flags) {
    win32::showMessage(nullptr, message, flags);
    endProgramNow(1);
}

void FrmMain::load() {
    enableItem(TrayItem::Active, false);  // 1
    pctHook_.hookCursorDone = false;      // 2
    dataFolderPath_ = applicationDataFolder();  // 3
    dataFolder_ = DataFolder(dataFolderPath_);
    // A user the installer never saw would otherwise get a program that can keep nothing.
    std::error_code folderError;
    std::filesystem::create_directories(dataFolder_.docFolder(), folderError);
    log_ = std::make_unique<SecurityLog>(dataFolder_.logPath(), clock_);
    writeLog("FERNSHADE! STARTED");  // 4
    cover_.placePasswordPrompt();  // 5
    // 6: the desktop's rectangle is read by the cover itself each time it goes up (the whole virtual screen).
    // 7: what a run that ended while locked switched is put back, exactly as it was.
    lockRestore_.get().restoreFromStore();

    switch (hooks_.load(programFolder() + "\\dll\\keyblock.dll")) {  // 8, 9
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

    tray_.fill(hwnd(), activeIcon_);  // 15
    tray_.add();

    dispatcher_ = std::make_unique<WindowDispatcher>();  // 16
    wclHost_ = std::make_unique<wcl::Host>();
    wclClient_ = std::make_unique<wcl::Client>();
    wclBluetoothDiscovery_ = std::make_unique<wcl::BluetoothDiscovery>(*parts_.radio, *dispatcher_);
    wclProximitySender_ = std::make_unique<wcl::ProximitySender>(*parts_.radio, *dispatcher_);
    presence_ = std::make_unique<PresencePolling>(*wclProximitySender_, *wclBluetoothDiscovery_, *wclHost_,
                                                  chosenPhones_, plainMessages_);
    // Every pass is news for the unlock count, whatever it holds.
    wclProximitySender_->OnDevicesFound = [this, handler = wclProximitySender_->OnDevicesFound](
                                              const wcl::DeviceList& devices) {
        awaitingPass_ = false;
        if (handler) handler(devices);
    };
    wclHost_->open();
    inquiryServices_ = std::make_unique<PollingInquiry>(*presence_);
    inquiryDialog_ = std::make_unique<InquiryDialog>(colFavorites_, dataFolder_.favoritesPath(), *inquiryServices_);
    frmInquiry_ = std::make_unique<FrmInquiry>(*inquiryDialog_);
    presence_->setInquiryDialog(inquiryDialog_.get());

    radioFound_ = WCLFindRadio(*wclBluetoothDiscovery_, bluetoothStack_) != 0;  // 17
    presence_->setBluetoothStack(bluetoothStack_);
    frmSettings_->SetBluetoothStack(bluetoothStack_);  // creates the settings window, hidden

    const SettingsLoadOutcome loaded = loadSettings(dataFolder_, settingsBuffer_, currentSettings,  // 18
                                                    SettingsLoadPorts{*this, *this, *this, *this, *this});
    if (loaded.firstRunAbandoned) endWithoutPassword();
    currentSettings.OperationMode = 0;  // 19

    if (radioFound_) {  // 20
        currentSettings.BluetoothAccess = 1;
        WCLSetupProximity(*wclProximitySender_, bluetoothStack_, *presence_);
        startPhoneSearch();
    } else {
        fail(kNoBluetoothMessage);
    }

    engine_.enterInitialState();  // 21
    setTimer1Interval(kTickInterval);  // 22
}

LRESULT FrmMain::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (tray_.handleTaskbarCreated(message)) return 0;
    LRESULT coverResult = 0;
    if (cover_.handleMessage(message, wParam, lParam, coverResult)) return coverResult;
    switch (message) {
    case TrayIcon::kCallbackMessage:
        if (wParam == TrayIcon::kIconId) onTrayNotify(lParam);
        return 0;
    case WM_TIMER:
        if (wParam == static_cast<UINT_PTR>(TimerId::Timer1) && !ending_) engine_.tick();
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == 0 && lParam == 0) onMenuCommand(static_cast<MenuCommand>(LOWORD(wParam)));
        return 0;
    case kSettingsNotSavedMessage:
        win32::showMessage(nullptr,
                           "The settings could not be saved in\r\n" + dataFolder_.settingsPath().string() +
                               "\r\n\r\nProtection has been switched as you asked, but the next start may use the "
                               "previous setting.",
                           MB_OK | MB_ICONWARNING);
        return 0;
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
    case WM_LBUTTONDBLCLK:
        if (currentSettings.Active == 1 && !engine_.dialogOpen) lockCommand();
        break;
    case WM_RBUTTONUP:
        // While the settings window is up, the icon brings it forward instead
        // of offering the menu a second time.
        if (frmSettings_ && frmSettings_->shown()) {
            SetForegroundWindow(frmSettings_->hwnd());
        } else {
            showTrayMenu();
        }
        break;
    default: break;
    }
}

void FrmMain::showTrayMenu() {
    SetForegroundWindow(hwnd());
    POINT at{};
    GetCursorPos(&at);
    TrackPopupMenu(mPopupSys_, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd(), nullptr);
    // Lets the menu close when the user clicks elsewhere.
    PostMessageA(hwnd(), WM_NULL, 0, 0);
}

void FrmMain::onMenuCommand(MenuCommand command) {
    if (trayCommandsRefused()) return;
    switch (command) {
    case MenuCommand::Exit: exitCommand(); break;
    case MenuCommand::Settings: settingsCommand(); break;
    case MenuCommand::Inactivate: inactivateCommand(); break;
    case MenuCommand::Activate: activateCommand(); break;
    case MenuCommand::Lock: lockCommand(); break;
    }
}

bool FrmMain::guardedByAccessPassword() {
    return currentSettings.Access == 1 && !attempts_.askAccessPassword();
}

void FrmMain::exitCommand() {
    if (guardedByAccessPassword()) return;
    writeLog("FERNSHADE! EXIT");
    ending_ = true;
    KillTimer(hwnd(), static_cast<UINT_PTR>(TimerId::Timer1));
    KillTimer(hwnd(), static_cast<UINT_PTR>(TimerId::Timer2));
    tray_.remove();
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
    writeLog("FERNSHADE! EXIT");
    ending_ = true;
    KillTimer(hwnd(), static_cast<UINT_PTR>(TimerId::Timer1));
    KillTimer(hwnd(), static_cast<UINT_PTR>(TimerId::Timer2));
}

void FrmMain::releaseSequence() {
    hooks_.release();  // unhooks the keyboard, then the mouse, then frees the library
    if (presence_) presence_->setInquiryDialog(nullptr);
    stopPhoneSearch();
    if (wclHost_) wclHost_->close();
    pumpingWait(kReleaseWait);
}

void FrmMain::settingsCommand() {
    if (guardedByAccessPassword()) return;
    writeLog("FERNSHADE! SETTINGS OPENED");
    stopPhoneSearch();
    hooks_.listenOnMouseNow(false);
    engine_.dialogOpen = true;
    // Returns when the window is hidden or destroyed; it clears dialogOpen itself.
    frmSettings_->show();
    const ProtectionState state = engine_.protectionState;
    if (state == ProtectionState::ACTIVE_MANUALLY) hooks_.listenOnMouseNow(true);
    if (state == ProtectionState::ACTIVE && currentSettings.Optimize == 1) {
        hooks_.listenOnMouseNow(true);
        engine_.idleTicks = 0;
    }
    if (hasChosenPhones() && state == ProtectionState::ACTIVE) changeIcon(true);
    startPhoneSearch();
}

void FrmMain::settingActiveFalse() { engine_.dialogOpen = false; }

void FrmMain::showPhoneSearch(HWND owner) {
    if (frmInquiry_) frmInquiry_->show(owner);
}

void FrmMain::inactivateCommand() {
    if (guardedByAccessPassword()) return;
    writeLog("FERNSHADE! INACTIVATED");
    engine_.dispatchEvent(StateEvent::command(Command::INACTIVATE));
    checkItem(TrayItem::Inactive, true);
    checkItem(TrayItem::Active, false);
}

void FrmMain::activateCommand() {
    if (guardedByAccessPassword()) return;
    writeLog("FERNSHADE! ACTIVATED");
    engine_.dispatchEvent(StateEvent::command(Command::ACTIVATE));
    checkItem(TrayItem::Inactive, false);
    checkItem(TrayItem::Active, true);
}

void FrmMain::lockCommand() { engine_.dispatchEvent(StateEvent::command(Command::LOCK_NOW)); }

// ---- TrayPort ----

void FrmMain::enableItem(TrayItem item, bool enabled) {
    EnableMenuItem(mPopupSys_, menuId(item), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void FrmMain::checkItem(TrayItem item, bool checked) {
    CheckMenuItem(mPopupSys_, menuId(item), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void FrmMain::changeIcon(bool iconOn) { tray_.changeIcon(iconOn ? activeIcon_ : inactiveIcon_); }

void FrmMain::markActive(bool active) {
    checkItem(TrayItem::Active, active);
    checkItem(TrayItem::Inactive, !active);
}

// ---- CoverPort and CoverWindowPort: the cover ----

bool FrmMain::isDesktopLocked() { return parts_.session->isDesktopLocked(); }
void FrmMain::allwaysOnTop() { cover_.allwaysOnTop(); }
void FrmMain::focusCover() { cover_.focusCover(); }
void FrmMain::moveBackground() { cover_.moveBackground(); }
std::string FrmMain::passwordText() { return cover_.passwordText(); }
void FrmMain::clearPasswordText() { cover_.clearPasswordText(); }
void FrmMain::loadLockBackground() { cover_.loadLockBackground(); }
void FrmMain::setLastAttempt(const std::string& text) { cover_.setLastAttempt(text); }
void FrmMain::showCursor(bool show) { cover_.showCursor(show); }
void FrmMain::setTimer1Interval(unsigned milliseconds) { cover_.setTimer1Interval(milliseconds); }
void FrmMain::showCover() { cover_.showCover(); }
void FrmMain::hideCover() { cover_.hideCover(); }
void FrmMain::stopPromptTimer() { cover_.stopPromptTimer(); }
void FrmMain::hidePrompt() { cover_.hidePrompt(); }

// ---- SideActionsPort ----

void FrmMain::playActionSound() { sideActions_.playActionSound(); }
void FrmMain::monitorOff() { sideActions_.monitorOff(); }
void FrmMain::monitorOn() { sideActions_.monitorOn(); }
void FrmMain::executeFile(const std::string& commandLine) { sideActions_.executeFile(commandLine); }

// ---- Policies, session ----

void FrmMain::applyLockPolicies() { lockRestore_.get().lock(); }

void FrmMain::clearLockPolicies() { lockRestore_.get().unlock(); }

void FrmMain::disableScreensaverPassword() { fernshade::disableScreensaverPassword(registry_); }

void FrmMain::writeString(const std::string& hive, const std::string& keyPath, const std::string& valueName,
                          const std::string& data) {
    registry_.writeValue(hive, keyPath, valueName, RegType::String, RegValue{data});
}

void FrmMain::lockWorkStation() { parts_.session->lockWorkStation(); }

// A forced logoff may end the process before any message reaches it, so the
// lock's changes go first; if Windows refuses, the cover keeps them.
void FrmMain::forcedLogoff() {
    // Empty unless the cover is up (the access prompt logs off too).
    const bool switched = !lockRestore_.get().record().empty();
    lockRestore_.get().unlock();
    bool accepted = false;
    try {
        accepted = shutdownSystem(*parts_.session, EWX_LOGOFF);
    } catch (...) {
        if (switched) lockRestore_.get().lock();
        throw;
    }
    if (!accepted && switched) lockRestore_.get().lock();
}

// ---- Prompts and messages ----

std::string FrmMain::showAccessPrompt() { return showAccessPasswordPrompt(hwnd()); }

void FrmMain::showInformation(const std::string& text) {
    win32::showMessage(nullptr, text, MB_OK | MB_ICONINFORMATION);
}

void FrmMain::waitBeforeCheck(std::uint32_t milliseconds) { pumpingWait(milliseconds); }

void FrmMain::showMessage(const std::string& text) { win32::showMessage(nullptr, text, MB_OK); }

bool FrmMain::showPasswordWindow() {
    return showFirstRunPasswordDialog(hwnd(), passwordStore_.store()) != FirstRunPasswordResult::Quit;
}

// The user would rather stop than try the password again. Nothing of the
// first run has been stored, so it comes back at the next start.
void FrmMain::endWithoutPassword() {
    tray_.remove();
    win32::showMessage(nullptr, std::string(kEndedWithoutPassword), MB_OK | MB_ICONINFORMATION);
    writeLog("FERNSHADE! EXIT");
    hooks_.release();
    endProgramNow(0);
}

void FrmMain::showInstallationFinished() { win32::showInstallationFinished(hwnd(), programFolder()); }

void FrmMain::listenOnMouseNow(bool on) { hooks_.listenOnMouseNow(on); }

// ---- Stores ----

void FrmMain::writeLog(std::string_view event) {
    if (log_) log_->writeLog(event);
}

void FrmMain::saveActive(std::int32_t active) {
    currentSettings.Active = active;
    if (!writeSettingsRecord(dataFolder_.settingsPath(), currentSettings)) {
        PostMessageA(hwnd(), kSettingsNotSavedMessage, 0, 0);
    }
}

void FrmMain::readFavorites() { fernshade::readFavorites(dataFolder_.favoritesPath(), colFavorites_, *this); }

void FrmMain::readPassword() { passwordStore_.store().load(); }

// ---- PresencePort ----

int FrmMain::isPhoneNear() {
    const int answer = presence_->isPhoneNear();
    if (answer == 1) awaitingPass_ = true;
    return answer;
}

void FrmMain::startPhoneSearch() {
    // The real radio pages the chosen phones by address.
    wclProximitySender_->setTargets(chosenPhoneAddresses(colFavorites_));
    if (!presence_->startPhoneSearch()) fail(kSearchStartFailedMessage, MB_OK | MB_ICONINFORMATION);
}

void FrmMain::stopPhoneSearch() {
    if (presence_) presence_->stopPhoneSearch();
}

bool FrmMain::hasChosenPhones() const { return !colFavorites_.empty(); }

// ---- Entry procedure ----

int runProgram(ProgramParts parts) {
    std::vector<std::string> arguments;
    for (int i = 1; i < __argc; ++i) arguments.emplace_back(__argv[i] ? __argv[i] : "");
    if (startModeFor(arguments) == StartMode::RestoreAndExit) return restoreLockChangesAndExit();
    OneCopy oneCopy;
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
        std::fprintf(stderr, "fernshade: %s\n", error.what());
        return 1;
    }
}

}  // namespace fernshade::win32
