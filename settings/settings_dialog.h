// What the settings window decides, apart from the window: the working copy of
// the settings being edited, how it is loaded each time the window becomes
// active (and the way back when a stored value does not fit its control), how
// edits enable Apply, and the apply that checks the copy, puts it into the
// settings in use and writes the settings files.
#pragma once

#include <cstddef>
#include <cstdint>
#include "platform/file_system.h"
#include <string>
#include <string_view>
#include <vector>

#include "settings/data_folder.h"
#include "settings/policy.h"
#include "settings/settings.h"

namespace fernshade {

// The settings window's controls; the values are the Windows dialog's ids.
enum class SettingsControl : int {
    cmdOK = 1,
    cmdCancel = 2,
    cmdApply = 1001,
    tabs = 1002,
    // Find Phone
    lbBluetoothStack = 1010,
    fraSelectedPhones,
    Label28,  // the request to choose phones
    Label29,  // "Phones:"
    Label30,  // how many phones are chosen ("No phone", "1 phone", ...)
    cmdSearch,
    imgPhones,
    // Phone Settings
    slLock = 1020,
    slUnlock,
    cmbInactivityPhone,
    chOptimize,
    cmdOptHelp,
    // Lock Screen
    opBack1 = 1030,
    opBack2,
    opBack4,  // the user's own picture (any Background but 0 and 1); the number is the first form's
    txtPath,
    cmdGetImage,
    chMonitor,
    chSound,
    txtSoundPath,
    cmdGetSound,
    txtLock,
    txtUnlock,
    cmbInactivity,
    chLockSchedule,
    cmbSLStarth,
    cmbSLStarthmin,
    cbUnLockSchedule,
    cmbSUStarth,
    cmbSUStarthmin,
    // Security Settings
    txtOldPassword = 1060,
    txtNewPassword,
    txtConfirmNewPassword,
    cmdSetPassword,
    chLogonSecurity,
    cmbLogonSecurity,
    chDefaultLogoff,
    chPasswordAccess,
    chHide,
    // Other
    cmdResetLog = 1080,
    cmdLog,
    cmdHelp,
    Command3,  // "More Bluetooth products"
    Command2,  // "Forum"
    // Added later, numbered apart so that no page's numbers move.
    // The line that tells of settings set by policy, on the pages that have them.
    lblPolicyPhone = 1090,
    lblPolicySecurity,
    fraPhoneStatus = 1100,  // Find Phone
    lblPhoneStatus,
    cmdPhoneStatus,
    chPresenceLog,  // Other
};

inline constexpr char kInitialStackCaption[] = "Detected Bluetooth solution";
inline constexpr char kStackCaptionPrefix[] = "Detected PC Bluetooth solution ";
inline constexpr char kInquiryRecommended[] = "Bluetooth inquiry (Recommended)";
inline constexpr char kInquiryNotSupported[] = "Bluetooth inquiry (Not supported)";

// The window's controls as the working copy fills and reads them. Values
// handed in are already checked to fit their control.
class SettingsView {
public:
    virtual ~SettingsView() = default;
    virtual void setSliderPosition(SettingsControl slider, std::int32_t position) = 0;
    // -1 selects nothing (and empties the box).
    virtual void selectListEntry(SettingsControl list, int index) = 0;
    // Edit boxes, the boxes of the lists, labels and frame captions.
    virtual void setText(SettingsControl control, const std::string& text) = 0;
    virtual std::string text(SettingsControl control) = 0;
    // 0 clear, 1 checked, 2 greyed.
    virtual void setCheckValue(SettingsControl checkBox, std::int32_t value) = 0;
    virtual void selectOption(SettingsControl option) = 0;
    virtual void setEnabled(SettingsControl control, bool enabled) = 0;
};

// The members the window edits, loaded from the settings in use.
struct SettingsWorkingCopy {
    std::int32_t tempOperationMode = 0;
    std::int32_t tempLockTimePhone = 0;
    std::int32_t tempUnlockTimePhone = 0;
    std::int32_t tempLockInactivityPhone = 0;
    std::int32_t tempLockInactivity = 0;
    std::int32_t tempBluetoothSolution = 0;
    std::int32_t tempScheduleLock = 0;
    std::int32_t tempScheduleUnLock = 0;
    std::int32_t tempSLockHour = 0;
    std::int32_t tempSLockMin = 0;
    std::int32_t tempSUnLockHour = 0;
    std::int32_t tempSUnLockMin = 0;
    std::int32_t tempLogonSecurity = 0;
    std::int32_t tempLogonAttempts = 0;
    std::int32_t tempDefaultLogoff = 0;
    std::int32_t tempPasswordAccess = 0;
    std::int32_t tempOptimize = 0;
    std::int32_t tempBackground = 0;
    std::string tempBackgroundPath;
    std::int32_t tempHideProcess = 0;
    std::int32_t tempTurnOffMonitor = 0;
    std::int32_t tempPlaySound = 0;
    std::string tempSoundPath;
    std::int32_t tempKeepPresenceLog = 0;
    friend bool operator==(const SettingsWorkingCopy&, const SettingsWorkingCopy&) = default;
};

// The files an apply could not write; empty when everything was saved.
struct ApplyOutcome {
    std::vector<fs::path> unwritten;
    bool saved() const { return unwritten.empty(); }
};

// The text of the one message a failed apply shows.
std::string settingsNotSavedMessage(const ApplyOutcome& outcome);

class SettingsDialogModel {
public:
    SettingsDialogModel(Settings& currentSettings, SettingsView& view)
        : currentSettings_(currentSettings), view_(view) {}

    SettingsWorkingCopy working;
    // -1: the next activation keeps the working copy (set around the phone search).
    std::int16_t skipActivate = 0;

    // Load: the window was created (its lists are filled by the window).
    void load() { skipActivate = 0; }
    // Activate: loads the working copy and fills the controls. A stored value
    // that does not fit its control ends the filling there and takes the way
    // back, which never fails.
    void activate(std::size_t phoneCount, bool radioFound);

    void markChanged() { view_.setEnabled(SettingsControl::cmdApply, true); }

    // The policy laid over the settings in use: a control it sets is shown
    // greyed with the policy's value, and the apply stores the user's own value
    // for it. None until it is set.
    void setPolicy(const PolicyOverlay* policy) { policy_ = policy; }

    // Page fill operations.
    void enablePhoneControls();
    void showPhoneCount(std::size_t phoneCount);
    void showSchedule();
    void showLogonSecurity();
    void showBackgroundChoice();

    // Edits. A list's pick or text change, with the text it now shows.
    void listChanged(SettingsControl list, std::string_view text);
    void checkBoxClicked(SettingsControl checkBox, std::int32_t value);
    void sliderChanged(SettingsControl slider, std::int32_t position);
    void optionClicked(SettingsControl option);
    // A change of the text of txtPath, txtSoundPath, txtLock or txtUnlock.
    void textChanged() { markChanged(); }
    // A file chosen with one of the Browse buttons (cmdGetImage, cmdGetSound).
    void fileChosen(SettingsControl browseButton, const std::string& fileName);

    // Checks the working copy, puts it into the settings in use and writes the
    // record and the four side files, in that order (every write is tried).
    ApplyOutcome applySettings(const DataFolder& folder);

private:
    void loadWorkingCopy();
    void fillControls(std::size_t phoneCount);
    void recover(std::size_t phoneCount, bool radioFound);
    // The sound path (box and tempSoundPath) and the two command lines, from
    // the settings in use; never fails.
    void showActionTexts();
    // Greys what the policy sets and tells so on its page; never fails.
    void showPolicy();
    void showInactivity(SettingsControl list, std::int32_t minutes);
    void setCheck(SettingsControl checkBox, std::int32_t value);
    void setSlider(SettingsControl slider, std::int32_t position);
    std::int32_t* listMember(SettingsControl list);
    std::int32_t* checkMember(SettingsControl checkBox);

    Settings& currentSettings_;
    SettingsView& view_;
    const PolicyOverlay* policy_ = nullptr;
};

}  // namespace fernshade
