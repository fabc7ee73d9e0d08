#include "settings/win32/frm_settings.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "security/password_text.h"
#include "fernshade_version.h"
#include "settings/password_change.h"
#include "ui/win32/open_file_dialog.h"
#include "ui/win32/resource_ids.h"

namespace fernshade::win32 {

namespace {

using C = SettingsControl;

constexpr int id(C control) { return static_cast<int>(control); }

constexpr std::int32_t kClientWidth = 6270;
constexpr std::int32_t kClientHeight = 7650;
constexpr TwipRect kTabs{120, 120, 6015, 6975};
constexpr std::int32_t kFrameLeft = 240;
constexpr std::int32_t kFrameWidth = 5535;
constexpr std::int32_t kLabelLeft = 840;
constexpr std::int32_t kSliderWidth = 3615;

constexpr char kImageFilter[] = "Images *.jpg *.jpeg *.bmp *.gif *.ico|*.jpg;*.jpeg;*.bmp;*.gif;*.ico|";
// Only .wav plays; "All files" second, as Windows programs offer it.
constexpr char kSoundFilter[] = "Sound (*.wav)|*.wav|All files (*.*)|*.*|";
// The build's own version, the one the file properties and Setup show.
constexpr char kPresenceLogNotice[] =
    "Every page of the chosen phones and every lock with its cause go to Presence.log beside the "
    "security log (at most 1 MB; one older file is kept).";
constexpr char kAboutVersion[] = "Bluetooth PC Fernshade! version " FERNSHADE_VERSION_TEXT;

enum class Page : int { FindPhone = 0, PhoneSettings, LockScreen, SecuritySettings, Other };

// A frame's rectangle from its top and height within the tab control.
TwipRect frameAt(std::int32_t top, std::int32_t height) {
    return {kTabs.left + kFrameLeft, kTabs.top + top, kFrameWidth, height};
}

std::vector<std::string> numbers(int first, int last, const char* prefix) {
    std::vector<std::string> entries;
    for (int n = first; n <= last; ++n) entries.push_back(prefix + std::to_string(n));
    return entries;
}

bool isList(C c) {
    switch (c) {
    case C::cmbInactivityPhone:
    case C::cmbInactivity:
    case C::cmbSLStarth:
    case C::cmbSLStarthmin:
    case C::cmbSUStarth:
    case C::cmbSUStarthmin:
    case C::cmbLogonSecurity: return true;
    default: return false;
    }
}

bool isCheckBox(C c) {
    switch (c) {
    case C::chOptimize:
    case C::chMonitor:
    case C::chSound:
    case C::chPresenceLog:
    case C::chLockSchedule:
    case C::cbUnLockSchedule:
    case C::chLogonSecurity:
    case C::chDefaultLogoff:
    case C::chPasswordAccess:
    case C::chHide: return true;
    default: return false;
    }
}

// The typed passwords are not left in freed memory longer than the click.
void wipe(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

}  // namespace

std::optional<std::string> OpenFileChooser::chooseFile(HWND owner, const std::string& filter) {
    return browseForFile(owner, filter);
}

FrmSettings::FrmSettings(ProgramState& state, HWND owner, HelpFileOpener* help, FileChooser* files)
    : state_(state),
      owner_(owner),
      help_(help ? *help : htmlHelp_),
      files_(files ? *files : openFile_),
      model_(state.currentSettings, *this) {
    configure(DialogBorder::FixedDialog, true, kClientWidth, kClientHeight);
}

void FrmSettings::SetBluetoothStack(const std::string& stack) {
    if (!exists()) create(owner_);
    setText(C::lbBluetoothStack, kStackCaptionPrefix + stack);
}

// ---- Load ----

void FrmSettings::onCreate() {
    if (HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(FERNSHADE_ICON_ACTIVE))) {
        SendMessageA(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    }
    // "Other" is the page shown when the window is made.
    selectPage(static_cast<int>(Page::Other));
    addTabControl({"Find Phone", "Phone Settings", "Lock Screen", "Security Settings", "Other"}, kTabs, id(C::tabs));

    auto label = [&](const TwipRect& frame, const char* text, std::int32_t left, std::int32_t top, int labelId = -1) {
        return addLabel(text, frame.left + left, frame.top + top, labelId);
    };
    auto block = [&](const TwipRect& frame, const char* text, const TwipRect& at, int blockId = -1) {
        return addTextBlock(text, within(frame, at), blockId);
    };
    auto padlock = [&](const TwipRect& frame) { return addPadlock(frame.left + 120, frame.top + 240); };

    // Page 0, "Find Phone".
    beginPage(static_cast<int>(Page::FindPhone));
    {
        const TwipRect stack = frameAt(480, 1095);
        addFrame("Bluetooth solution", stack);
        padlock(stack);
        block(stack, kInitialStackCaption, {kLabelLeft, 360, 4575, 495}, id(C::lbBluetoothStack));

        const TwipRect phones = frameAt(1680, 1455);
        addFrame("Selected phones", phones, id(C::fraSelectedPhones));
        if (HWND icon = padlock(phones)) SetWindowLongPtrA(icon, GWLP_ID, id(C::imgPhones));
        block(phones, "Please assign one or more phones that will lock and unlock", {kLabelLeft, 300, 4575, 435},
              id(C::Label28));
        label(phones, "Phones:", kLabelLeft, 840, id(C::Label29));
        block(phones, "No phone", {1560, 840, 1455, 255}, id(C::Label30));
        addButton("Add and Remove Phones", within(phones, {3120, 900, 2175, 375}), id(C::cmdSearch));

        const TwipRect status = frameAt(3255, 855);
        addFrame("Phone status", status, id(C::fraPhoneStatus));
        block(status, "What the program hears from each chosen phone", {kLabelLeft, 300, 2160, 435},
              id(C::lblPhoneStatus));
        addButton("Phone status...", within(status, {3120, 300, 2175, 375}), id(C::cmdPhoneStatus));
    }

    // Page 1, "Phone Settings".
    beginPage(static_cast<int>(Page::PhoneSettings));
    {
        const TwipRect response = frameAt(480, 3615);
        addFrame("Response time", response);
        padlock(response);
        const std::int32_t sliderLeft = 1320;
        block(response, "The lock response time when the phone not is present.", {kLabelLeft, 300, 4575, 255});
        label(response, "Fast", kLabelLeft, 720);
        addSlider(within(response, {sliderLeft, 600, kSliderWidth, 420}), id(C::slLock), 0, 10, 1, 5);
        label(response, "Slow", sliderLeft + kSliderWidth + 60, 720);
        // Under position 5, the middle of the slider.
        label(response, "Default", sliderLeft + kSliderWidth / 2 - 255, 1035);
        block(response, "The unlock response time when the phone is present.", {kLabelLeft, 1380, 4575, 255});
        label(response, "Fast", kLabelLeft, 1800);
        addSlider(within(response, {sliderLeft, 1680, kSliderWidth, 420}), id(C::slUnlock), 0, 10, 1, 5);
        label(response, "Slow", sliderLeft + kSliderWidth + 60, 1800);
        // Under position 0, the slider's left end.
        label(response, "Default", sliderLeft, 2115);
        block(response,
              "The inactivity lock response time, when the phone not is present but the computer has been unlock "
              "with password.",
              {kLabelLeft, 2460, 4575, 435});
        label(response, "Wait:", kLabelLeft, 3060);
        addComboBox(within(response, {1440, 3000, 855, 315}), id(C::cmbInactivityPhone), numbers(1, 20, ""));
        label(response, "minutes", 2400, 3060);

        setCreatingHidden(true);
        const TwipRect optimize = frameAt(4200, 1455);
        addFrame("Advanced - Fernshade! with Bluetooth mices and keyboards", optimize);
        padlock(optimize);
        block(optimize, "Optimize Fernshade! when working in parallel with Bluetooth mices and keyboards.",
              {kLabelLeft, 300, 4575, 435});
        label(optimize, "Enable optimization: ", kLabelLeft, 840);
        addCheckBox(within(optimize, {2640, 840, 240, 255}), id(C::chOptimize));
        addButton("Help", within(optimize, {4200, 960, 1095, 375}), id(C::cmdOptHelp));
        setCreatingHidden(false);
    }

    // Page 2, "Lock Screen".
    beginPage(static_cast<int>(Page::LockScreen));
    {
        const TwipRect background = frameAt(480, 1935);
        addFrame("Lock background", background);
        padlock(background);
        const std::int32_t optionLeft = 3600;
        label(background, "Fernshade! image background:", kLabelLeft, 300);
        addOptionButton(within(background, {optionLeft, 300, 240, 255}), id(C::opBack1), true);
        label(background, "Black background:", kLabelLeft, 660);
        addOptionButton(within(background, {optionLeft, 660, 240, 255}), id(C::opBack2), false);
        label(background, "User set image background:", kLabelLeft, 1020);
        addOptionButton(within(background, {optionLeft, 1020, 240, 255}), id(C::opBack4), false);
        label(background, "Image:", kLabelLeft, 1440);
        addEditBox(within(background, {1440, 1380, 2775, 315}), id(C::txtPath));
        addButton("Browse", within(background, {4320, 1350, 1095, 375}), id(C::cmdGetImage));

        const TwipRect actions = frameAt(2520, 2895);
        addFrame("Actions", actions);
        padlock(actions);
        label(actions, "Turn off monitor on lock:", kLabelLeft, 300);
        addCheckBox(within(actions, {optionLeft, 300, 240, 255}), id(C::chMonitor));
        label(actions, "Play sound on lock and unlock:", kLabelLeft, 660);
        addCheckBox(within(actions, {optionLeft, 660, 240, 255}), id(C::chSound));
        label(actions, "Sound:", kLabelLeft, 1080);
        addEditBox(within(actions, {1440, 1020, 2775, 315}), id(C::txtSoundPath));
        addButton("Browse", within(actions, {4320, 990, 1095, 375}), id(C::cmdGetSound));
        label(actions, "Perform command line actions", kLabelLeft, 1560);
        label(actions, "Lock:", kLabelLeft, 1980);
        addEditBox(within(actions, {1440, 1920, 3975, 315}), id(C::txtLock));
        label(actions, "Unlock:", kLabelLeft, 2400);
        addEditBox(within(actions, {1440, 2340, 3975, 315}), id(C::txtUnlock));

        setCreatingHidden(true);
        const TwipRect inactivity = frameAt(5760, 1215);
        addFrame("Response time", inactivity);
        padlock(inactivity);
        label(inactivity, "The inactivity lock response time.", kLabelLeft, 300);
        label(inactivity, "Wait:", kLabelLeft, 720);
        addComboBox(within(inactivity, {1440, 660, 855, 315}), id(C::cmbInactivity), numbers(1, 20, ""));
        label(inactivity, "minutes", 2400, 720);

        const TwipRect schedule = frameAt(6600, 1335);
        addFrame("Schedule", schedule);
        padlock(schedule);
        addCheckBox(within(schedule, {kLabelLeft, 300, 240, 255}), id(C::chLockSchedule));
        label(schedule, "Lock at time:", 1200, 300);
        addComboBox(within(schedule, {2640, 240, 735, 315}), id(C::cmbSLStarth), numbers(0, 23, " "));
        addComboBox(within(schedule, {3480, 240, 735, 315}), id(C::cmbSLStarthmin), numbers(0, 60, " "));
        addCheckBox(within(schedule, {kLabelLeft, 720, 240, 255}), id(C::cbUnLockSchedule));
        label(schedule, "Unlock at time:", 1200, 720);
        addComboBox(within(schedule, {2640, 660, 735, 315}), id(C::cmbSUStarth), numbers(0, 23, " "));
        addComboBox(within(schedule, {3480, 660, 735, 315}), id(C::cmbSUStarthmin), numbers(0, 60, " "));
        setCreatingHidden(false);
    }

    // Page 3, "Security Settings".
    beginPage(static_cast<int>(Page::SecuritySettings));
    {
        const TwipRect change = frameAt(480, 2535);
        addFrame("Change password", change);
        padlock(change);
        block(change, "To change password, fill in the old and new password and click set password.",
              {kLabelLeft, 300, 4575, 435});
        label(change, "Old password:", kLabelLeft, 840);
        addPasswordBox(within(change, {2760, 780, 2535, 315}), id(C::txtOldPassword));
        label(change, "New password:", kLabelLeft, 1260);
        addPasswordBox(within(change, {2760, 1200, 2535, 315}), id(C::txtNewPassword));
        label(change, "Confirm new password:", kLabelLeft, 1680);
        addPasswordBox(within(change, {2760, 1620, 2535, 315}), id(C::txtConfirmNewPassword));
        addButton("Set Password...", within(change, {3960, 2040, 1335, 375}), id(C::cmdSetPassword));

        const TwipRect advanced = frameAt(3120, 2415);
        addFrame("Advanced security", advanced);
        padlock(advanced);
        const std::int32_t checkLeft = 4920;
        label(advanced, "Prevent intruders to get access to the computer! ", kLabelLeft, 300);
        block(advanced, "Incorrect password attemptsbefore logoff:", {kLabelLeft, 660, 3015, 255});
        addComboBox(within(advanced, {3960, 600, 735, 315}), id(C::cmbLogonSecurity), numbers(1, 9, " "));
        addCheckBox(within(advanced, {checkLeft, 660, 240, 255}), id(C::chLogonSecurity));
        block(advanced,
              "Use default Window locking security. When this option is chosen the user has to manually log on.",
              {kLabelLeft, 1080, 3975, 435});
        addCheckBox(within(advanced, {checkLeft, 1080, 240, 255}), id(C::chDefaultLogoff));
        block(advanced, "Password required to close, disable or access Fernshade! program and settings.",
              {kLabelLeft, 1620, 3975, 435});
        addCheckBox(within(advanced, {checkLeft, 1620, 240, 255}), id(C::chPasswordAccess));
        setCreatingHidden(true);
        block(advanced,
              "Disable the possibility to close Fernshade! via task manager process view when computer is "
              "unlocked.  ",
              {kLabelLeft, 2040, 3975, 255});
        addCheckBox(within(advanced, {checkLeft, 2040, 240, 255}), id(C::chHide));
        setCreatingHidden(false);
    }

    // Page 4, "Other".
    beginPage(static_cast<int>(Page::Other));
    {
        const TwipRect presence = frameAt(480, 1455);
        addFrame("Presence log", presence);
        padlock(presence);
        addCheckBox(within(presence, {kLabelLeft, 300, 3495, 255}), id(C::chPresenceLog), "Keep a presence log");
        block(presence, kPresenceLogNotice, {kLabelLeft, 660, 4575, 675});

        const TwipRect log = frameAt(2040, 1215);
        addFrame("Log", log);
        padlock(log);
        label(log, "Fernshade! loggs all relevant security information.", kLabelLeft, 300);
        addButton("Clear", within(log, {3000, 720, 1095, 375}), id(C::cmdResetLog));
        addButton("Open", within(log, {4200, 720, 1095, 375}), id(C::cmdLog));

        const TwipRect help = frameAt(3360, 1095);
        addFrame("Help", help);
        padlock(help);
        label(help, "Open Fernshade! help file!", kLabelLeft, 300);
        addButton("Open", within(help, {4200, 600, 1095, 375}), id(C::cmdHelp));

        const TwipRect about = frameAt(4560, 1455);
        addFrame("About", about);
        padlock(about);
        label(about, kAboutVersion, kLabelLeft, 300);
        block(about, kMakerNotice, {kLabelLeft, 540, 4575, 435});
        addButton("More Bluetooth products", within(about, {kLabelLeft, 1020, 2175, 375}), id(C::Command3));
        addButton("Forum", within(about, {3120, 1020, 1095, 375}), id(C::Command2));
    }
    endPage();

    addButton("OK", {2640, 7200, 1095, 375}, id(C::cmdOK), true);
    addButton("Cancel", {3840, 7200, 1095, 375}, id(C::cmdCancel));
    addButton("Apply", {5040, 7200, 1095, 375}, id(C::cmdApply));
    enable(id(C::cmdApply), false);
}

void FrmSettings::onLoad() {
    // The password boxes take what the cover's box takes, so that a password
    // set here can always be typed there.
    for (C box : {C::txtOldPassword, C::txtNewPassword, C::txtConfirmNewPassword})
        SendMessageA(item(id(box)), EM_LIMITTEXT, kMaxPasswordLength, 0);
    model_.load();
}

void FrmSettings::onActivate() { model_.activate(state_.colFavorites.size(), state_.radioFound); }

void FrmSettings::onUnload() { state_.settingActiveFalse(); }

// ---- events of the controls ----

void FrmSettings::onCommand(int controlId, int notification) {
    const C c = static_cast<C>(controlId);
    if (isList(c)) {
        HWND list = item(controlId);
        if (notification == CBN_SELCHANGE) {
            // The box shows the picked entry only after this notification.
            const LRESULT picked = SendMessageA(list, CB_GETCURSEL, 0, 0);
            std::string entry;
            if (picked >= 0) {
                const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, picked, 0);
                if (length > 0) {
                    entry.assign(static_cast<std::size_t>(length) + 1, '\0');
                    SendMessageA(list, CB_GETLBTEXT, picked, reinterpret_cast<LPARAM>(entry.data()));
                    entry.resize(static_cast<std::size_t>(length));
                }
            }
            model_.listChanged(c, entry);
        } else if (notification == CBN_EDITCHANGE) {
            model_.listChanged(c, Dialog::text(controlId));
        }
        return;
    }
    if (isCheckBox(c)) {
        if (notification == BN_CLICKED) model_.checkBoxClicked(c, checkValue(controlId));
        return;
    }
    switch (c) {
    case C::txtPath:
    case C::txtSoundPath:
    case C::txtLock:
    case C::txtUnlock:
        if (notification == EN_CHANGE) model_.textChanged();
        return;
    case C::opBack1:
    case C::opBack2:
    case C::opBack4:
        if (notification == BN_CLICKED) model_.optionClicked(c);
        return;
    default: break;
    }
    if (notification != BN_CLICKED) return;
    switch (c) {
    case C::cmdOK: cmdOK(); break;
    case C::cmdCancel: cmdCancel(); break;
    case C::cmdApply: cmdApply(); break;
    case C::cmdSearch: cmdSearch(); break;
    case C::cmdPhoneStatus:
        if (state_.showPhoneStatus) state_.showPhoneStatus();
        break;
    case C::cmdGetImage: browse(c, kImageFilter); break;
    case C::cmdGetSound: browse(c, kSoundFilter); break;
    case C::cmdSetPassword: cmdSetPassword(); break;
    case C::cmdResetLog:
        if (state_.clearLog) state_.clearLog();
        break;
    case C::cmdLog:
        if (state_.openLog) state_.openLog();
        break;
    case C::cmdHelp: help_.openHelp(hwnd(), helpFilePath(state_.programFolder)); break;
    case C::cmdOptHelp: help_.openHelp(hwnd(), helpFilePath(state_.programFolder, kOptimizeHelpTopic)); break;
    case C::Command3: openMakerPage(kProductPageAddress); break;
    case C::Command2: openMakerPage(kForumAddress); break;
    default: break;
    }
}

void FrmSettings::onSliderMoved(int controlId) {
    model_.sliderChanged(static_cast<C>(controlId), sliderPosition(controlId));
}

// ---- buttons ----

bool FrmSettings::apply() {
    const ApplyOutcome outcome = model_.applySettings(state_.dataFolder);
    if (outcome.saved()) return true;
    // Told once; the window and what was typed stay, and Apply can try again.
    showMessage(settingsNotSavedMessage(outcome), MessageIcon::Warning);
    model_.markChanged();
    return false;
}

void FrmSettings::cmdOK() {
    if (!apply()) return;
    hide();
    state_.settingActiveFalse();
}

void FrmSettings::cmdCancel() {
    hide();
    state_.settingActiveFalse();
}

void FrmSettings::cmdApply() {
    if (apply()) enable(id(C::cmdApply), false);
}

void FrmSettings::cmdSearch() {
    model_.skipActivate = -1;
    win32::showMessage(hwnd(), kDiscoverableMessage, MB_OK);
    showPhoneSearch();
    model_.showPhoneCount(state_.colFavorites.size());
}

void FrmSettings::showPhoneSearch() {
    if (state_.showPhoneSearch) {
        state_.showPhoneSearch();
    } else {
        // No phone search to come back from: nothing will use up the flag.
        model_.skipActivate = 0;
    }
}

void FrmSettings::browse(SettingsControl button, const char* filter) {
    // A cancelled dialog leaves the box and the working copy as they were.
    if (std::optional<std::string> file = files_.chooseFile(hwnd(), filter)) model_.fileChosen(button, *file);
}

void FrmSettings::cmdSetPassword() {
    std::string oldPassword = Dialog::text(id(C::txtOldPassword));
    std::string newPassword = Dialog::text(id(C::txtNewPassword));
    std::string confirmation = Dialog::text(id(C::txtConfirmNewPassword));
    const PasswordChangeAnswer answer = changePassword(
        oldPassword, newPassword, confirmation,
        [this](const std::string& typed) { return state_.passwordCheck.isUserPassword(typed); },
        state_.changePassword);
    wipe(oldPassword);
    wipe(newPassword);
    wipe(confirmation);
    clearPasswordBoxes();
    showMessage(answer.message, answer.icon);
}

void FrmSettings::clearPasswordBoxes() {
    for (C box : {C::txtOldPassword, C::txtNewPassword, C::txtConfirmNewPassword}) setText(box, "");
}

void FrmSettings::openMakerPage(const std::string& address) {
    if (address.rfind("::/", 0) == 0) {
        help_.openHelp(hwnd(), helpFilePath(state_.programFolder, address));
        return;
    }
    ShellExecuteA(hwnd(), nullptr, address.c_str(), nullptr, "c:\\", SW_SHOWNORMAL);
}

// ---- SettingsView ----

void FrmSettings::setSliderPosition(SettingsControl slider, std::int32_t position) {
    Dialog::setSliderPosition(id(slider), position);
}

void FrmSettings::selectListEntry(SettingsControl list, int index) { selectComboEntry(id(list), index); }

void FrmSettings::setText(SettingsControl control, const std::string& text) { Dialog::setText(id(control), text); }

std::string FrmSettings::text(SettingsControl control) { return Dialog::text(id(control)); }

void FrmSettings::setCheckValue(SettingsControl checkBox, std::int32_t value) {
    Dialog::setCheckValue(id(checkBox), value);
}

void FrmSettings::selectOption(SettingsControl option) { Dialog::selectOption(id(option)); }

void FrmSettings::setEnabled(SettingsControl control, bool enabled) { enable(id(control), enabled); }

}  // namespace fernshade::win32
