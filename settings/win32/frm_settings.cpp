/*
 * Implements the settings window on Windows. The window is laid out from the kLayout table, in
 * twips, and acts as the SettingsView that SettingsDialogModel fills and reads. onCreate builds
 * the controls and fills the lists, onLoad caps the password boxes and resets the model, and each
 * activation hands the phone count to the model. onCommand sorts each notification by control kind
 * and passes edits to the model; the buttons apply, close, search for phones, browse for files,
 * change the password or open help and web pages. OK and Apply go through apply, which warns once
 * when a file was not written.
 */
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

// The enum's values are the dialog's control ids, so a cast is the whole conversion, in both
// directions.
constexpr int id(C control) { return static_cast<int>(control); }

// Twips, like every rectangle in the table. The tabs end at 120 + 6975 = 7095 and the button row
// spans 7200 to 7575, inside the height of 7650.
constexpr std::int32_t kClientWidth = 6270;
constexpr std::int32_t kClientHeight = 7650;
constexpr TwipRect kTabs{120, 120, 6015, 6975};
constexpr std::int32_t kFrameLeft = 240;
constexpr std::int32_t kFrameWidth = 5535;
constexpr std::int32_t kLabelLeft = 840;
constexpr std::int32_t kSliderWidth = 3615;

// The filter is a series of description|patterns pairs, each closed by '|', with the patterns of
// one entry joined by ';'.
constexpr char kImageFilter[] = "Images *.jpg *.jpeg *.bmp *.gif *.ico|*.jpg;*.jpeg;*.bmp;*.gif;*.ico|";
// Only .wav plays; "All files" second, as Windows programs offer it.
constexpr char kSoundFilter[] = "Sound (*.wav)|*.wav|All files (*.*)|*.*|";
constexpr char kPresenceLogNotice[] =
    "Every page of the chosen phones and every lock with its cause go to Presence.log beside the "
    "security log (at most 1 MB; one older file is kept).";
// The build's own version, the one the file properties and Setup show.
constexpr char kAboutVersion[] = "Bluetooth PC Fernshade! version " FERNSHADE_VERSION_TEXT;

// The tab order, 0 to 4, matching the order of the captions in the tab row of kLayout.
enum class Page : int { FindPhone = 0, PhoneSettings, LockScreen, SecuritySettings, Other };

// A frame's rectangle from its top and height within the tab control.
constexpr TwipRect frameAt(std::int32_t top, std::int32_t height) {
    // For example, frameAt(480, 1095) gives left 120 + 240 = 360, top 120 + 480 = 600, width 5535
    // and height 1095.
    return {kTabs.left + kFrameLeft, kTabs.top + top, kFrameWidth, height};
}

// ---- the window's controls, page by page ----

using K = ControlKind;

// The page numbers as plain ints, the form the page field of a LayoutRow takes.
constexpr int kFind = static_cast<int>(Page::FindPhone);
constexpr int kPhone = static_cast<int>(Page::PhoneSettings);
constexpr int kLock = static_cast<int>(Page::LockScreen);
constexpr int kSecurity = static_cast<int>(Page::SecuritySettings);
constexpr int kOther = static_cast<int>(Page::Other);

// A frame's padlock, at the same place in every frame.
constexpr TwipRect padlockIn(const TwipRect& frame) { return within(frame, {120, 240}); }

// Frames on the same page are stacked by their tops. On Find Phone, kStack ends at 480 + 1095 =
// 1575 and kPhones starts at 1680; kPhones ends at 3135 and kStatus starts at 3255.
constexpr TwipRect kStack = frameAt(480, 1095);
constexpr TwipRect kPhones = frameAt(1680, 1455);
constexpr TwipRect kStatus = frameAt(3255, 855);
constexpr TwipRect kResponse = frameAt(480, 3615);
constexpr std::int32_t kSliderLeft = 1320;
constexpr TwipRect kOptimize = frameAt(4200, 1455);
constexpr TwipRect kBackground = frameAt(480, 1935);
constexpr std::int32_t kOptionLeft = 3600;
constexpr TwipRect kActions = frameAt(2520, 2895);
constexpr TwipRect kInactivity = frameAt(5760, 1215);
constexpr TwipRect kSchedule = frameAt(6600, 1335);
constexpr TwipRect kChange = frameAt(480, 2535);
constexpr TwipRect kAdvanced = frameAt(3120, 2415);
constexpr std::int32_t kCheckLeft = 4920;
constexpr TwipRect kPresence = frameAt(480, 1455);
constexpr TwipRect kLog = frameAt(2040, 1215);
constexpr TwipRect kHelp = frameAt(3360, 1095);
constexpr TwipRect kAbout = frameAt(4560, 1455);

// One row per control: kind, id, caption, rectangle and page. The id is -1 for controls the code
// never addresses. Rectangles built with within are given inside their frame, so moving a frame
// moves its controls. The sliders run from 0 to 10 with 5 as the large step. The last three rows
// carry no page and sit below the tab control at top 7200, where Apply's right edge, 5040 + 1095 =
// 6135, lines up with the tabs' right edge.
constexpr LayoutRow kLayout[] = {
    {K::Tabs, id(C::tabs), "Find Phone|Phone Settings|Lock Screen|Security Settings|Other", kTabs},

    {K::Frame, -1, "Bluetooth solution", kStack, kFind},
    {K::Padlock, -1, "", padlockIn(kStack), kFind},
    {K::TextBlock, id(C::lbBluetoothStack), kInitialStackCaption, within(kStack, {kLabelLeft, 360, 4575, 495}), kFind},
    {K::Frame, id(C::fraSelectedPhones), "Selected phones", kPhones, kFind},
    {K::Padlock, id(C::imgPhones), "", padlockIn(kPhones), kFind},
    {K::TextBlock, id(C::Label28), "Please assign one or more phones that will lock and unlock",
     within(kPhones, {kLabelLeft, 300, 4575, 435}), kFind},
    {K::Label, id(C::Label29), "Phones:", within(kPhones, {kLabelLeft, 840}), kFind},
    {K::TextBlock, id(C::Label30), "No phone", within(kPhones, {1560, 840, 1455, 255}), kFind},
    {K::Button, id(C::cmdSearch), "Add and Remove Phones", within(kPhones, {3120, 900, 2175, 375}), kFind},
    {K::Frame, id(C::fraPhoneStatus), "Phone status", kStatus, kFind},
    {K::TextBlock, id(C::lblPhoneStatus), "What the program hears from each chosen phone",
     within(kStatus, {kLabelLeft, 300, 2160, 435}), kFind},
    {K::Button, id(C::cmdPhoneStatus), "Phone status...", within(kStatus, {3120, 300, 2175, 375}), kFind},

    {K::Frame, -1, "Response time", kResponse, kPhone},
    {K::Padlock, -1, "", padlockIn(kResponse), kPhone},
    {K::TextBlock, -1, "The lock response time when the phone not is present.",
     within(kResponse, {kLabelLeft, 300, 4575, 255}), kPhone},
    {K::Label, -1, "Fast", within(kResponse, {kLabelLeft, 720}), kPhone},
    {.kind = K::Slider, .id = id(C::slLock), .at = within(kResponse, {kSliderLeft, 600, kSliderWidth, 420}),
     .page = kPhone, .minimum = 0, .maximum = 10, .largeStep = 5},
    {K::Label, -1, "Slow", within(kResponse, {kSliderLeft + kSliderWidth + 60, 720}), kPhone},
    // Under position 5, the middle of the slider.
    {K::Label, -1, "Default", within(kResponse, {kSliderLeft + kSliderWidth / 2 - 255, 1035}), kPhone},
    {K::TextBlock, -1, "The unlock response time when the phone is present.",
     within(kResponse, {kLabelLeft, 1380, 4575, 255}), kPhone},
    {K::Label, -1, "Fast", within(kResponse, {kLabelLeft, 1800}), kPhone},
    {.kind = K::Slider, .id = id(C::slUnlock), .at = within(kResponse, {kSliderLeft, 1680, kSliderWidth, 420}),
     .page = kPhone, .minimum = 0, .maximum = 10, .largeStep = 5},
    {K::Label, -1, "Slow", within(kResponse, {kSliderLeft + kSliderWidth + 60, 1800}), kPhone},
    // Under position 0, the slider's left end.
    {K::Label, -1, "Default", within(kResponse, {kSliderLeft, 2115}), kPhone},
    {K::TextBlock, -1,
     "The inactivity lock response time, when the phone not is present but the computer has been unlock with "
     "password.",
     within(kResponse, {kLabelLeft, 2460, 4575, 435}), kPhone},
    {K::Label, -1, "Wait:", within(kResponse, {kLabelLeft, 3060}), kPhone},
    {K::ComboBox, id(C::cmbInactivityPhone), "", within(kResponse, {1440, 3000, 855, 315}), kPhone},
    {K::Label, -1, "minutes", within(kResponse, {2400, 3060}), kPhone},
    // Says so when a policy sets a setting of this frame; in the room the frame keeps below its
    // last control, so that the window keeps its size.
    {K::TextBlock, id(C::lblPolicyPhone), "", within(kResponse, {kLabelLeft, 3345, 4575, 255}), kPhone},
    {K::Frame, -1, "Advanced - Fernshade! with Bluetooth mices and keyboards", kOptimize, kPhone, true},
    {K::Padlock, -1, "", padlockIn(kOptimize), kPhone, true},
    {K::TextBlock, -1, "Optimize Fernshade! when working in parallel with Bluetooth mices and keyboards.",
     within(kOptimize, {kLabelLeft, 300, 4575, 435}), kPhone, true},
    {K::Label, -1, "Enable optimization: ", within(kOptimize, {kLabelLeft, 840}), kPhone, true},
    {K::CheckBox, id(C::chOptimize), "", within(kOptimize, {2640, 840, 240, 255}), kPhone, true},
    {K::Button, id(C::cmdOptHelp), "Help", within(kOptimize, {4200, 960, 1095, 375}), kPhone, true},

    {K::Frame, -1, "Lock background", kBackground, kLock},
    {K::Padlock, -1, "", padlockIn(kBackground), kLock},
    {K::Label, -1, "Fernshade! image background:", within(kBackground, {kLabelLeft, 300}), kLock},
    {K::FirstOptionButton, id(C::opBack1), "", within(kBackground, {kOptionLeft, 300, 240, 255}), kLock},
    {K::Label, -1, "Black background:", within(kBackground, {kLabelLeft, 660}), kLock},
    {K::OptionButton, id(C::opBack2), "", within(kBackground, {kOptionLeft, 660, 240, 255}), kLock},
    {K::Label, -1, "User set image background:", within(kBackground, {kLabelLeft, 1020}), kLock},
    {K::OptionButton, id(C::opBack4), "", within(kBackground, {kOptionLeft, 1020, 240, 255}), kLock},
    {K::Label, -1, "Image:", within(kBackground, {kLabelLeft, 1440}), kLock},
    {K::EditBox, id(C::txtPath), "", within(kBackground, {1440, 1380, 2775, 315}), kLock},
    {K::Button, id(C::cmdGetImage), "Browse", within(kBackground, {4320, 1350, 1095, 375}), kLock},
    {K::Frame, -1, "Actions", kActions, kLock},
    {K::Padlock, -1, "", padlockIn(kActions), kLock},
    {K::Label, -1, "Turn off monitor on lock:", within(kActions, {kLabelLeft, 300}), kLock},
    {K::CheckBox, id(C::chMonitor), "", within(kActions, {kOptionLeft, 300, 240, 255}), kLock},
    {K::Label, -1, "Play sound on lock and unlock:", within(kActions, {kLabelLeft, 660}), kLock},
    {K::CheckBox, id(C::chSound), "", within(kActions, {kOptionLeft, 660, 240, 255}), kLock},
    {K::Label, -1, "Sound:", within(kActions, {kLabelLeft, 1080}), kLock},
    {K::EditBox, id(C::txtSoundPath), "", within(kActions, {1440, 1020, 2775, 315}), kLock},
    {K::Button, id(C::cmdGetSound), "Browse", within(kActions, {4320, 990, 1095, 375}), kLock},
    {K::Label, -1, "Perform command line actions", within(kActions, {kLabelLeft, 1560}), kLock},
    {K::Label, -1, "Lock:", within(kActions, {kLabelLeft, 1980}), kLock},
    {K::EditBox, id(C::txtLock), "", within(kActions, {1440, 1920, 3975, 315}), kLock},
    {K::Label, -1, "Unlock:", within(kActions, {kLabelLeft, 2400}), kLock},
    {K::EditBox, id(C::txtUnlock), "", within(kActions, {1440, 2340, 3975, 315}), kLock},
    {K::Frame, -1, "Response time", kInactivity, kLock, true},
    {K::Padlock, -1, "", padlockIn(kInactivity), kLock, true},
    {K::Label, -1, "The inactivity lock response time.", within(kInactivity, {kLabelLeft, 300}), kLock, true},
    {K::Label, -1, "Wait:", within(kInactivity, {kLabelLeft, 720}), kLock, true},
    {K::ComboBox, id(C::cmbInactivity), "", within(kInactivity, {1440, 660, 855, 315}), kLock, true},
    {K::Label, -1, "minutes", within(kInactivity, {2400, 720}), kLock, true},
    {K::Frame, -1, "Schedule", kSchedule, kLock, true},
    {K::Padlock, -1, "", padlockIn(kSchedule), kLock, true},
    {K::CheckBox, id(C::chLockSchedule), "", within(kSchedule, {kLabelLeft, 300, 240, 255}), kLock, true},
    {K::Label, -1, "Lock at time:", within(kSchedule, {1200, 300}), kLock, true},
    {K::ComboBox, id(C::cmbSLStarth), "", within(kSchedule, {2640, 240, 735, 315}), kLock, true},
    {K::ComboBox, id(C::cmbSLStarthmin), "", within(kSchedule, {3480, 240, 735, 315}), kLock, true},
    {K::CheckBox, id(C::cbUnLockSchedule), "", within(kSchedule, {kLabelLeft, 720, 240, 255}), kLock, true},
    {K::Label, -1, "Unlock at time:", within(kSchedule, {1200, 720}), kLock, true},
    {K::ComboBox, id(C::cmbSUStarth), "", within(kSchedule, {2640, 660, 735, 315}), kLock, true},
    {K::ComboBox, id(C::cmbSUStarthmin), "", within(kSchedule, {3480, 660, 735, 315}), kLock, true},

    {K::Frame, -1, "Change password", kChange, kSecurity},
    {K::Padlock, -1, "", padlockIn(kChange), kSecurity},
    {K::TextBlock, -1, "To change password, fill in the old and new password and click set password.",
     within(kChange, {kLabelLeft, 300, 4575, 435}), kSecurity},
    {K::Label, -1, "Old password:", within(kChange, {kLabelLeft, 840}), kSecurity},
    {K::PasswordBox, id(C::txtOldPassword), "", within(kChange, {2760, 780, 2535, 315}), kSecurity},
    {K::Label, -1, "New password:", within(kChange, {kLabelLeft, 1260}), kSecurity},
    {K::PasswordBox, id(C::txtNewPassword), "", within(kChange, {2760, 1200, 2535, 315}), kSecurity},
    {K::Label, -1, "Confirm new password:", within(kChange, {kLabelLeft, 1680}), kSecurity},
    {K::PasswordBox, id(C::txtConfirmNewPassword), "", within(kChange, {2760, 1620, 2535, 315}), kSecurity},
    {K::Button, id(C::cmdSetPassword), "Set Password...", within(kChange, {3960, 2040, 1335, 375}), kSecurity},
    {K::Frame, -1, "Advanced security", kAdvanced, kSecurity},
    {K::Padlock, -1, "", padlockIn(kAdvanced), kSecurity},
    {K::Label, -1, "Prevent intruders to get access to the computer! ", within(kAdvanced, {kLabelLeft, 300}),
     kSecurity},
    {K::TextBlock, -1, "Incorrect password attemptsbefore logoff:", within(kAdvanced, {kLabelLeft, 660, 3015, 255}),
     kSecurity},
    {K::ComboBox, id(C::cmbLogonSecurity), "", within(kAdvanced, {3960, 600, 735, 315}), kSecurity},
    {K::CheckBox, id(C::chLogonSecurity), "", within(kAdvanced, {kCheckLeft, 660, 240, 255}), kSecurity},
    {K::TextBlock, -1, "Use default Window locking security. When this option is chosen the user has to manually log on.",
     within(kAdvanced, {kLabelLeft, 1080, 3975, 435}), kSecurity},
    {K::CheckBox, id(C::chDefaultLogoff), "", within(kAdvanced, {kCheckLeft, 1080, 240, 255}), kSecurity},
    {K::TextBlock, -1, "Password required to close, disable or access Fernshade! program and settings.",
     within(kAdvanced, {kLabelLeft, 1620, 3975, 435}), kSecurity},
    {K::CheckBox, id(C::chPasswordAccess), "", within(kAdvanced, {kCheckLeft, 1620, 240, 255}), kSecurity},
    {K::TextBlock, -1,
     "Disable the possibility to close Fernshade! via task manager process view when computer is unlocked.  ",
     within(kAdvanced, {kLabelLeft, 2040, 3975, 255}), kSecurity, true},
    {K::CheckBox, id(C::chHide), "", within(kAdvanced, {kCheckLeft, 2040, 240, 255}), kSecurity, true},
    {K::TextBlock, id(C::lblPolicySecurity), "", within(kAdvanced, {kLabelLeft, 2100, 4575, 255}), kSecurity},

    {K::Frame, -1, "Presence log", kPresence, kOther},
    {K::Padlock, -1, "", padlockIn(kPresence), kOther},
    {K::CheckBox, id(C::chPresenceLog), "Keep a presence log", within(kPresence, {kLabelLeft, 300, 3495, 255}),
     kOther},
    {K::TextBlock, -1, kPresenceLogNotice, within(kPresence, {kLabelLeft, 660, 4575, 675}), kOther},
    {K::Frame, -1, "Log", kLog, kOther},
    {K::Padlock, -1, "", padlockIn(kLog), kOther},
    {K::Label, -1, "Fernshade! loggs all relevant security information.", within(kLog, {kLabelLeft, 300}), kOther},
    {K::Button, id(C::cmdResetLog), "Clear", within(kLog, {3000, 720, 1095, 375}), kOther},
    {K::Button, id(C::cmdLog), "Open", within(kLog, {4200, 720, 1095, 375}), kOther},
    {K::Frame, -1, "Help", kHelp, kOther},
    {K::Padlock, -1, "", padlockIn(kHelp), kOther},
    {K::Label, -1, "Open Fernshade! help file!", within(kHelp, {kLabelLeft, 300}), kOther},
    {K::Button, id(C::cmdHelp), "Open", within(kHelp, {4200, 600, 1095, 375}), kOther},
    {K::Frame, -1, "About", kAbout, kOther},
    {K::Padlock, -1, "", padlockIn(kAbout), kOther},
    {K::Label, -1, kAboutVersion, within(kAbout, {kLabelLeft, 300}), kOther},
    {K::TextBlock, -1, kMakerNotice, within(kAbout, {kLabelLeft, 540, 4575, 435}), kOther},
    {K::Button, id(C::Command3), "More Bluetooth products", within(kAbout, {kLabelLeft, 1020, 2175, 375}), kOther},
    {K::Button, id(C::Command2), "Forum", within(kAbout, {3120, 1020, 1095, 375}), kOther},

    {K::DefaultButton, id(C::cmdOK), "OK", {2640, 7200, 1095, 375}},
    {K::Button, id(C::cmdCancel), "Cancel", {3840, 7200, 1095, 375}},
    {K::Button, id(C::cmdApply), "Apply", {5040, 7200, 1095, 375}},
};

// Both ends are included, each entry with the prefix in front. For example, numbers(0, 23, " ")
// gives " 0" to " 23", 24 entries, and numbers(1, 20, "") gives "1" to "20".
std::vector<std::string> numbers(int first, int last, const char* prefix) {
    std::vector<std::string> entries;
    for (int n = first; n <= last; ++n) entries.push_back(prefix + std::to_string(n));
    return entries;
}

// The seven combo boxes whose picks and typing go to the model. A combo box left out here would
// fall through to the button switch, where its notifications are dropped.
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

// The ten check boxes; a click hands the model the box's value as it is after the click.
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
    // clear alone only sets the length to zero and leaves the characters in the buffer, so they
    // are overwritten with zeros first.
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

}  // namespace

// An empty optional is what browse treats as a cancelled dialog.
std::optional<std::string> OpenFileChooser::chooseFile(HWND owner, const std::string& filter) {
    return browseForFile(owner, filter);
}

// A null help opener or file chooser falls back to the window's own htmlHelp_ or openFile_. The
// model gets the settings in use and this window as its view.
FrmSettings::FrmSettings(ProgramState& state, HWND owner, HelpFileOpener* help, FileChooser* files)
    : state_(state),
      owner_(owner),
      help_(help ? *help : htmlHelp_),
      files_(files ? *files : openFile_),
      model_(state.currentSettings, *this) {
    // Fixed dialog border, with the client size from the constants above.
    configure(DialogBorder::FixedDialog, true, kClientWidth, kClientHeight);
}

void FrmSettings::SetBluetoothStack(const std::string& stack) {
    // Creates the window first when it does not exist yet, so the caption can be set before the
    // window is ever shown. It replaces kInitialStackCaption with the prefix followed by the
    // stack's name.
    if (!exists()) create(owner_);
    setText(C::lbBluetoothStack, kStackCaptionPrefix + stack);
}

// ---- Load ----

void FrmSettings::onCreate() {
    // Set only when the resource loads; otherwise the window keeps the icon it had.
    if (HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(FERNSHADE_ICON_ACTIVE))) {
        SendMessageA(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    }
    // "Other" is the page shown when the window is made.
    selectPage(static_cast<int>(Page::Other));
    addLayout(kLayout);
    // The inactivity lists hold 1 to 20, the hour lists 0 to 23, the minute lists 0 to 60 (61
    // entries) and the attempts list 1 to 9. All but the first two carry a leading blank.
    setComboEntries(id(C::cmbInactivityPhone), numbers(1, 20, ""));
    setComboEntries(id(C::cmbInactivity), numbers(1, 20, ""));
    for (C hours : {C::cmbSLStarth, C::cmbSUStarth}) setComboEntries(id(hours), numbers(0, 23, " "));
    for (C minutes : {C::cmbSLStarthmin, C::cmbSUStarthmin}) setComboEntries(id(minutes), numbers(0, 60, " "));
    setComboEntries(id(C::cmbLogonSecurity), numbers(1, 9, " "));
    // Apply starts greyed. Only markChanged enables it, and only a full save greys it again.
    enable(id(C::cmdApply), false);
}

void FrmSettings::onLoad() {
    // The password boxes take what the cover's box takes, so that a password
    // set here can always be typed there.
    for (C box : {C::txtOldPassword, C::txtNewPassword, C::txtConfirmNewPassword})
        SendMessageA(item(id(box)), EM_LIMITTEXT, kMaxPasswordLength, 0);
    // Resets skipActivate, so the first activation of a new window loads the working copy.
    model_.load();
}

// Hands the model the number of chosen phones and whether a radio was found. After cmdSearch has
// set skipActivate to -1, the activation that follows keeps what was typed.
void FrmSettings::onActivate() { model_.activate(state_.colFavorites.size(), state_.radioFound); }

// Clears the state through settingActiveFalse, as OK and Cancel do after hiding the window.
void FrmSettings::onUnload() { state_.settingActiveFalse(); }

// ---- events of the controls ----

void FrmSettings::onCommand(int controlId, int notification) {
    // Every id is cast to the enum; an id with no case below reaches only the default branches and
    // is ignored.
    const C c = static_cast<C>(controlId);
    if (isList(c)) {
        HWND list = item(controlId);
        if (notification == CBN_SELCHANGE) {
            // The box shows the picked entry only after this notification.
            const LRESULT picked = SendMessageA(list, CB_GETCURSEL, 0, 0);
            std::string entry;
            // CB_GETCURSEL returns CB_ERR (-1) when nothing is picked. The entry then stays "", as
            // it does for a picked entry of length 0.
            if (picked >= 0) {
                const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, picked, 0);
                if (length > 0) {
                    // One byte more than the length, for the NUL that CB_GETLBTEXT writes, then
                    // cut back: for " 5" the buffer holds 3 bytes and the entry keeps 2.
                    entry.assign(static_cast<std::size_t>(length) + 1, '\0');
                    SendMessageA(list, CB_GETLBTEXT, picked, reinterpret_cast<LPARAM>(entry.data()));
                    entry.resize(static_cast<std::size_t>(length));
                }
            }
            model_.listChanged(c, entry);
        } else if (notification == CBN_EDITCHANGE) {
            // While typing, the edit part already holds the new text, so it is read from the box
            // itself.
            model_.listChanged(c, Dialog::text(controlId));
        }
        // Other combo notifications are dropped, and the return keeps lists out of the button
        // switch below.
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
        // These boxes only enable Apply here; nothing is read from them at this point.
        if (notification == EN_CHANGE) model_.textChanged();
        return;
    case C::opBack1:
    case C::opBack2:
    case C::opBack4:
        if (notification == BN_CLICKED) model_.optionClicked(c);
        return;
    default: break;
    }
    // Every control left is a button, and only clicks count.
    if (notification != BN_CLICKED) return;
    switch (c) {
    case C::cmdOK: cmdOK(); break;
    case C::cmdCancel: cmdCancel(); break;
    case C::cmdApply: cmdApply(); break;
    case C::cmdSearch: cmdSearch(); break;
    case C::cmdPhoneStatus:
        // These callbacks of the program state may be empty; an empty one makes its button do
        // nothing.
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
    // The same help file as Help, opened at the optimization topic.
    case C::cmdOptHelp: help_.openHelp(hwnd(), helpFilePath(state_.programFolder, kOptimizeHelpTopic)); break;
    case C::Command3: openMakerPage(kProductPageAddress); break;
    case C::Command2: openMakerPage(kForumAddress); break;
    default: break;
    }
}

void FrmSettings::onSliderMoved(int controlId) {
    // The position is read from the control at the moment it moves and handed on.
    model_.sliderChanged(static_cast<C>(controlId), sliderPosition(controlId));
}

// ---- buttons ----

bool FrmSettings::apply() {
    // True only when every file was written; cmdOK and cmdApply act on this result.
    const ApplyOutcome outcome = model_.applySettings(state_.dataFolder);
    if (outcome.saved()) return true;
    // Told once; the window and what was typed stay, and Apply can try again.
    showMessage(settingsNotSavedMessage(outcome), MessageIcon::Warning);
    model_.markChanged();
    return false;
}

void FrmSettings::cmdOK() {
    // A failed apply keeps OK from hiding the window and from calling settingActiveFalse.
    if (!apply()) return;
    hide();
    state_.settingActiveFalse();
}

void FrmSettings::cmdCancel() {
    // Hides without applying. Unless skipActivate is -1, the next activation reloads the working
    // copy, and the unapplied edits are dropped then.
    hide();
    state_.settingActiveFalse();
}

void FrmSettings::cmdApply() {
    // Greys itself only after a full save; after a failure, apply has already enabled it again.
    if (apply()) enable(id(C::cmdApply), false);
}

void FrmSettings::cmdSearch() {
    // Set before the phone search opens, so the activation when it returns keeps the working copy
    // instead of reloading it.
    model_.skipActivate = -1;
    win32::showMessage(hwnd(), kDiscoverableMessage, MB_OK);
    showPhoneSearch();
    // Shown again afterwards, because the search may have changed the chosen phones.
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
    // Gets the three typed texts, a check of the old one against the stored password, and the
    // state's changePassword to store the new one. The answer carries the message and its icon.
    const PasswordChangeAnswer answer = changePassword(
        oldPassword, newPassword, confirmation,
        [this](const std::string& typed) { return state_.passwordCheck.isUserPassword(typed); },
        state_.changePassword);
    // Wiped before the message is shown, so the texts are not kept in memory while the message
    // waits.
    wipe(oldPassword);
    wipe(newPassword);
    wipe(confirmation);
    // Emptied whatever the answer, so after a failed attempt all three passwords are typed again.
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
    // Each SettingsView method turns the enum into the control id and forwards to the Dialog base,
    // so the model never deals with raw ids.
    Dialog::setSliderPosition(id(slider), position);
}

void FrmSettings::selectListEntry(SettingsControl list, int index) { selectComboEntry(id(list), index); }

void FrmSettings::setText(SettingsControl control, const std::string& text) { Dialog::setText(id(control), text); }

std::string FrmSettings::text(SettingsControl control) { return Dialog::text(id(control)); }

void FrmSettings::setCheckValue(SettingsControl checkBox, std::int32_t value) {
    Dialog::setCheckValue(id(checkBox), value);
}

void FrmSettings::selectOption(SettingsControl option) { Dialog::selectOption(id(option)); }

// markChanged reaches the Apply button through this method.
void FrmSettings::setEnabled(SettingsControl control, bool enabled) { enable(id(control), enabled); }

}  // namespace fernshade::win32
