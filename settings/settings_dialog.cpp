/*
 * Models the settings window. Activation copies currentSettings_ into the working copy and shows
 * it in the view. Control events write into the working copy and mark Apply. applySettings
 * corrects the numbers, copies them back, reimposes the policy and writes the record and side
 * files. A stored value that a control cannot take throws ControlValueRejected, and recover then
 * retries each display step on its own. Controls that a policy manages are disabled and get their
 * page's notice.
 */
#include "settings/settings_dialog.h"

#include <algorithm>

#include "lockscreen/background.h"
#include "settings/list_number.h"
#include "settings/settings_record.h"
#include "settings/side_files.h"

namespace fernshade {

namespace {

using C = SettingsControl;

// A stored value that its control cannot take.
struct ControlValueRejected {};

// The number of entries in an inactivity list; a larger value is shown as text instead of a
// selection.
constexpr std::int32_t kInactivityEntries = 20;

// Runs one step of the way back; a step that fails again is left out.
template <class Step>
void tryStep(Step step) {
    // Only a rejected value is swallowed; any other exception still propagates.
    try {
        step();
    } catch (const ControlValueRejected&) {
    }
}

// An out-of-range value becomes 1 rather than being clamped. For example, 400 and -3 both give 1,
// while 0 stays 0.
std::int32_t correctedMinutes(std::int32_t minutes) { return minutes > 300 || minutes < 0 ? 1 : minutes; }

// Each number the window edits, beside the setting it is loaded from and
// applied to; the three whose names differ are marked.
struct CopiedNumber {
    std::int32_t SettingsWorkingCopy::*copy;
    std::int32_t Settings::*setting;
};
using W = SettingsWorkingCopy;
// Both loadWorkingCopy and applySettings loop over this table, so a row added here is loaded and
// applied in both directions.
constexpr CopiedNumber kCopiedNumbers[] = {
    {&W::tempOperationMode, &Settings::OperationMode},
    {&W::tempLockTimePhone, &Settings::LockTimePhone},
    {&W::tempUnlockTimePhone, &Settings::UnlockTimePhone},
    {&W::tempLockInactivityPhone, &Settings::LockInactivityPhone},
    {&W::tempLockInactivity, &Settings::LockInactivity},
    {&W::tempBluetoothSolution, &Settings::BluetoothAccess},  // named apart
    {&W::tempScheduleLock, &Settings::ScheduleLock},
    {&W::tempScheduleUnLock, &Settings::ScheduleUnLock},
    {&W::tempSLockHour, &Settings::SLockHour},
    {&W::tempSLockMin, &Settings::SLockMin},
    {&W::tempSUnLockHour, &Settings::SUnLockHour},
    {&W::tempSUnLockMin, &Settings::SUnLockMin},
    {&W::tempLogonSecurity, &Settings::LogonSecurity},
    {&W::tempLogonAttempts, &Settings::LogonAttempts},
    {&W::tempDefaultLogoff, &Settings::DefaultLogoff},
    {&W::tempPasswordAccess, &Settings::Access},  // named apart
    {&W::tempOptimize, &Settings::Optimize},
    {&W::tempBackground, &Settings::Background},
    {&W::tempHideProcess, &Settings::Inquiry},  // named apart: the record's name
    {&W::tempTurnOffMonitor, &Settings::TurnOffMonitor},
    {&W::tempPlaySound, &Settings::PlaySound},
    {&W::tempKeepPresenceLog, &Settings::KeepPresenceLog},
};

// The controls a policy may set, with their setting and the line of their page.
struct PolicyControl {
    C control;
    std::int32_t Settings::*setting;
    C notice;
};
// The notice field picks which page's label tells the user that a setting is managed.
constexpr PolicyControl kPolicyControls[] = {
    {C::slLock, &Settings::LockTimePhone, C::lblPolicyPhone},
    {C::slUnlock, &Settings::UnlockTimePhone, C::lblPolicyPhone},
    {C::cmbInactivityPhone, &Settings::LockInactivityPhone, C::lblPolicyPhone},
    {C::chLogonSecurity, &Settings::LogonSecurity, C::lblPolicySecurity},
    {C::cmbLogonSecurity, &Settings::LogonAttempts, C::lblPolicySecurity},
    {C::chDefaultLogoff, &Settings::DefaultLogoff, C::lblPolicySecurity},
    {C::chPasswordAccess, &Settings::Access, C::lblPolicySecurity},
};

}  // namespace

// Each unwritten path goes on its own CRLF-separated line.
std::string settingsNotSavedMessage(const ApplyOutcome& outcome) {
    std::string text = "The settings could not be saved. These files could not be written:\r\n";
    for (const fs::path& path : outcome.unwritten) text += "\r\n" + path.string();
    text +=
        "\r\n\r\nThe settings you chose are in use until Fernshade! ends. Make sure the folder exists and can be "
        "written, then press OK or Apply again.";
    return text;
}

void SettingsDialogModel::activate(std::size_t phoneCount, bool radioFound) {
    // A skipActivate of -1 uses up one activation without reloading anything; it is reset so the
    // next activation loads.
    if (skipActivate == -1) {
        skipActivate = 0;
        return;
    }
    // The working copy must be filled first, because the schedule, logon and check-box steps read
    // working and not currentSettings_.
    loadWorkingCopy();
    try {
        // The first rejected value stops the remaining steps, and recover then redoes each of them
        // separately.
        fillControls(phoneCount);
    } catch (const ControlValueRejected&) {
        recover(phoneCount, radioFound);
    }
}

void SettingsDialogModel::loadWorkingCopy() {
    const Settings& s = currentSettings_;
    SettingsWorkingCopy& w = working;
    for (const CopiedNumber& n : kCopiedNumbers) w.*n.copy = s.*n.setting;
    w.tempBackgroundPath = s.BackgroundPath;
    // tempSoundPath follows with its box, once the check boxes are set.
}

void SettingsDialogModel::fillControls(std::size_t phoneCount) {
    const Settings& s = currentSettings_;
    setSlider(C::slLock, s.LockTimePhone);
    setSlider(C::slUnlock, s.UnlockTimePhone);
    showInactivity(C::cmbInactivityPhone, s.LockInactivityPhone);
    showInactivity(C::cmbInactivity, s.LockInactivity);
    // The four pages before "Other" are always visible here.
    enablePhoneControls();
    showPhoneCount(phoneCount);
    showSchedule();
    showLogonSecurity();
    setCheck(C::chDefaultLogoff, working.tempDefaultLogoff);
    setCheck(C::chPasswordAccess, working.tempPasswordAccess);
    setCheck(C::chHide, working.tempHideProcess);
    setCheck(C::chOptimize, working.tempOptimize);
    showBackgroundChoice();
    setCheck(C::chMonitor, s.TurnOffMonitor);
    setCheck(C::chSound, s.PlaySound);
    setCheck(C::chPresenceLog, s.KeepPresenceLog);
    showActionTexts();
    showPolicy();
    // Apply starts disabled because nothing yet differs from the settings in use.
    skipActivate = 0;
    view_.setEnabled(C::cmdApply, false);
}

void SettingsDialogModel::showActionTexts() {
    const Settings& s = currentSettings_;
    // The sound path enters the working copy here rather than in loadWorkingCopy.
    working.tempSoundPath = s.SoundPath;
    view_.setText(C::txtSoundPath, s.SoundPath);
    const bool soundOn = s.PlaySound == 1;
    view_.setEnabled(C::txtSoundPath, soundOn);
    view_.setEnabled(C::cmdGetSound, soundOn);
    view_.setText(C::txtLock, s.ActionLock);
    view_.setText(C::txtUnlock, s.ActionUnlock);
}

void SettingsDialogModel::recover(std::size_t phoneCount, bool radioFound) {
    // Uses the same one-shot skip marker as activate.
    if (skipActivate == -1) {
        skipActivate = 0;
        return;
    }
    // Every control whose value fits is shown; one that does not keeps what
    // it showed, and the working copy keeps the stored value for it.
    const Settings& s = currentSettings_;
    tryStep([&] { setSlider(C::slLock, s.LockTimePhone); });
    tryStep([&] { setSlider(C::slUnlock, s.UnlockTimePhone); });
    tryStep([&] { showInactivity(C::cmbInactivityPhone, s.LockInactivityPhone); });
    tryStep([&] { showInactivity(C::cmbInactivity, s.LockInactivity); });
    tryStep([&] { enablePhoneControls(); });
    tryStep([&] { showPhoneCount(phoneCount); });
    tryStep([&] { showSchedule(); });
    tryStep([&] { showLogonSecurity(); });
    tryStep([&] { setCheck(C::chDefaultLogoff, working.tempDefaultLogoff); });
    tryStep([&] { setCheck(C::chPasswordAccess, working.tempPasswordAccess); });
    tryStep([&] { setCheck(C::chHide, working.tempHideProcess); });
    tryStep([&] { setCheck(C::chOptimize, working.tempOptimize); });
    // Only the recovery path sets this frame's caption, choosing it by whether a radio was found.
    view_.setText(C::fraSelectedPhones, radioFound ? kInquiryRecommended : kInquiryNotSupported);
    tryStep([&] { showBackgroundChoice(); });
    tryStep([&] { setCheck(C::chMonitor, s.TurnOffMonitor); });
    tryStep([&] { setCheck(C::chSound, s.PlaySound); });
    tryStep([&] { setCheck(C::chPresenceLog, s.KeepPresenceLog); });
    // The boxes whose text OK stores as it stands: left as they were, they
    // would put an empty sound, lock and unlock command over the stored ones.
    showActionTexts();
    showPolicy();
    skipActivate = 0;
    view_.setEnabled(C::cmdApply, false);
}

void SettingsDialogModel::showPolicy() {
    bool phonePage = false;
    bool securityPage = false;
    for (const PolicyControl& c : kPolicyControls) {
        // Without a policy object nothing is managed, and every listed control stays enabled.
        const bool managed = policy_ && policy_->policy().sets(c.setting);
        view_.setEnabled(c.control, !managed);
        if (managed) (c.notice == C::lblPolicyPhone ? phonePage : securityPage) = true;
    }
    view_.setText(C::lblPolicyPhone, phonePage ? kManagedSettingsNotice : "");
    view_.setText(C::lblPolicySecurity, securityPage ? kManagedSettingsNotice : "");
}

void SettingsDialogModel::setSlider(SettingsControl slider, std::int32_t position) {
    // The view is left untouched when the position falls outside 0 to 10.
    if (position < 0 || position > 10) throw ControlValueRejected{};
    view_.setSliderPosition(slider, position);
}

void SettingsDialogModel::setCheck(SettingsControl checkBox, std::int32_t value) {
    // Only 0, 1 and 2 are accepted.
    if (value < 0 || value > 2) throw ControlValueRejected{};
    view_.setCheckValue(checkBox, value);
}

void SettingsDialogModel::showInactivity(SettingsControl list, std::int32_t minutes) {
    if (minutes > kInactivityEntries) {
        // For example, 45 is shown as " 45".
        view_.setText(list, numberWithLeadingSpace(minutes));
        return;
    }
    // Entry minutes - 1; 0 selects nothing, and a list has no entry before that.
    if (minutes < 0) throw ControlValueRejected{};
    // For example, 5 minutes selects entry 4, and 0 selects -1.
    view_.selectListEntry(list, minutes - 1);
}

void SettingsDialogModel::enablePhoneControls() {
    for (C control : {C::cmdSearch, C::fraSelectedPhones, C::Label28, C::Label29, C::Label30, C::imgPhones}) {
        view_.setEnabled(control, true);
    }
}

void SettingsDialogModel::showPhoneCount(std::size_t phoneCount) { view_.setText(C::Label30, phoneCountText(phoneCount)); }

void SettingsDialogModel::showSchedule() {
    setCheck(C::chLockSchedule, working.tempScheduleLock);
    setCheck(C::cbUnLockSchedule, working.tempScheduleUnLock);
    view_.setText(C::cmbSLStarth, numberWithLeadingSpace(working.tempSLockHour));
    view_.setText(C::cmbSLStarthmin, numberWithLeadingSpace(working.tempSLockMin));
    view_.setText(C::cmbSUStarth, numberWithLeadingSpace(working.tempSUnLockHour));
    view_.setText(C::cmbSUStarthmin, numberWithLeadingSpace(working.tempSUnLockMin));
}

void SettingsDialogModel::showLogonSecurity() {
    setCheck(C::chLogonSecurity, working.tempLogonSecurity);
    view_.setText(C::cmbLogonSecurity, numberWithLeadingSpace(working.tempLogonAttempts));
}

void SettingsDialogModel::showBackgroundChoice() {
    view_.setText(C::txtPath, working.tempBackgroundPath);
    const bool userPicture = working.tempBackground != 0 && working.tempBackground != 1;
    view_.selectOption(working.tempBackground == 0 ? C::opBack1 : working.tempBackground == 1 ? C::opBack2 : C::opBack4);
    view_.setEnabled(C::txtPath, userPicture);
    view_.setEnabled(C::cmdGetImage, userPicture);
}

// Controls outside this list give nullptr, which listChanged ignores.
std::int32_t* SettingsDialogModel::listMember(SettingsControl list) {
    switch (list) {
    case C::cmbInactivityPhone: return &working.tempLockInactivityPhone;
    case C::cmbInactivity: return &working.tempLockInactivity;
    case C::cmbSLStarth: return &working.tempSLockHour;
    case C::cmbSLStarthmin: return &working.tempSLockMin;
    case C::cmbSUStarth: return &working.tempSUnLockHour;
    case C::cmbSUStarthmin: return &working.tempSUnLockMin;
    case C::cmbLogonSecurity: return &working.tempLogonAttempts;
    default: return nullptr;
    }
}

std::int32_t* SettingsDialogModel::checkMember(SettingsControl checkBox) {
    switch (checkBox) {
    case C::chOptimize: return &working.tempOptimize;
    case C::chMonitor: return &working.tempTurnOffMonitor;
    case C::chSound: return &working.tempPlaySound;
    case C::chLockSchedule: return &working.tempScheduleLock;
    case C::cbUnLockSchedule: return &working.tempScheduleUnLock;
    case C::chLogonSecurity: return &working.tempLogonSecurity;
    case C::chDefaultLogoff: return &working.tempDefaultLogoff;
    case C::chPasswordAccess: return &working.tempPasswordAccess;
    case C::chHide: return &working.tempHideProcess;
    case C::chPresenceLog: return &working.tempKeepPresenceLog;
    default: return nullptr;
    }
}

void SettingsDialogModel::listChanged(SettingsControl list, std::string_view text) {
    std::int32_t* member = listMember(list);
    if (!member) return;
    *member = readListNumber(text);
    markChanged();
}

void SettingsDialogModel::checkBoxClicked(SettingsControl checkBox, std::int32_t value) {
    std::int32_t* member = checkMember(checkBox);
    if (!member) return;
    *member = value;
    // The sound path box and its browse button follow the sound check box.
    if (checkBox == C::chSound) {
        view_.setEnabled(C::txtSoundPath, value == 1);
        view_.setEnabled(C::cmdGetSound, value == 1);
    }
    markChanged();
}

void SettingsDialogModel::sliderChanged(SettingsControl slider, std::int32_t position) {
    if (slider == C::slLock) {
        working.tempLockTimePhone = position;
    } else if (slider == C::slUnlock) {
        working.tempUnlockTimePhone = position;
    } else {
        return;
    }
    markChanged();
}

void SettingsDialogModel::optionClicked(SettingsControl option) {
    std::int32_t background = 0;
    switch (option) {
    case C::opBack1: background = 0; break;
    case C::opBack2: background = 1; break;
    case C::opBack4: background = 2; break;
    default: return;
    }
    view_.selectOption(option);
    working.tempBackground = background;
    view_.setEnabled(C::txtPath, background == 2);
    view_.setEnabled(C::cmdGetImage, background == 2);
    markChanged();
}

void SettingsDialogModel::fileChosen(SettingsControl browseButton, const std::string& fileName) {
    if (browseButton == C::cmdGetImage) {
        view_.setText(C::txtPath, fileName);
        // The path is read back from the box, so the working copy holds what the box shows.
        working.tempBackgroundPath = view_.text(C::txtPath);
    } else if (browseButton == C::cmdGetSound) {
        view_.setText(C::txtSoundPath, fileName);
        working.tempSoundPath = view_.text(C::txtSoundPath);
    } else {
        return;
    }
    markChanged();
}

ApplyOutcome SettingsDialogModel::applySettings(const DataFolder& folder) {
    SettingsWorkingCopy& w = working;
    // Corrections run before the copy into currentSettings_, so the settings in use and the stored
    // record get in-range numbers.
    w.tempLockInactivityPhone = correctedMinutes(w.tempLockInactivityPhone);
    w.tempLockInactivity = correctedMinutes(w.tempLockInactivity);
    w.tempSLockHour = std::clamp(w.tempSLockHour, 0, 23);
    w.tempSUnLockHour = std::clamp(w.tempSUnLockHour, 0, 23);
    // Minutes are clamped to 0 through 60; hours above, to 0 through 23.
    w.tempSLockMin = std::clamp(w.tempSLockMin, 0, 60);
    w.tempSUnLockMin = std::clamp(w.tempSUnLockMin, 0, 60);
    // Only a lower bound is enforced here: 0 or less becomes 1.
    if (w.tempLogonAttempts <= 0) w.tempLogonAttempts = 1;

    // A user picture without an image file falls back to option 0 through optionClicked. That call
    // marks the window changed, so Apply is disabled again straight after.
    if (w.tempBackground == 2 && !IsImageFile(view_.text(C::txtPath))) {
        w.tempBackgroundPath.clear();
        view_.setText(C::txtPath, "");
        optionClicked(C::opBack1);
        view_.setEnabled(C::cmdApply, false);
    }

    Settings& s = currentSettings_;
    // Numbers come from the working copy, while the paths and commands come from the view's boxes
    // as they stand.
    for (const CopiedNumber& n : kCopiedNumbers) s.*n.setting = w.*n.copy;
    s.BackgroundPath = view_.text(C::txtPath);
    s.SoundPath = view_.text(C::txtSoundPath);
    s.ActionLock = view_.text(C::txtLock);
    s.ActionUnlock = view_.text(C::txtUnlock);

    // A policy that came in while the window was open still wins; the record
    // keeps the user's own values.
    if (policy_) policy_->reimpose(s);
    // The record gets the user's own values in place of the ones a policy sets.
    const Settings stored = policy_ ? policy_->userSettings(s) : s;
    const std::string keepPresenceLog = s.KeepPresenceLog == 1 ? "1" : "0";
    ApplyOutcome outcome;
    if (!writeSettingsRecord(folder.settingsPath(), stored)) outcome.unwritten.push_back(folder.settingsPath());
    // The background and sound side files take their text from the working copy; the lock and
    // unlock files take it from the settings just copied from the boxes.
    const std::pair<SideFile, const std::string*> sideFiles[] = {
        {SideFile::Background, &w.tempBackgroundPath},
        {SideFile::Sound, &w.tempSoundPath},
        {SideFile::ActionLock, &s.ActionLock},
        {SideFile::ActionUnlock, &s.ActionUnlock},
        {SideFile::PresenceLog, &keepPresenceLog},
    };
    for (const auto& [file, text] : sideFiles) {
        // A failed write does not stop the others. Every failed path is collected, and an empty
        // list means everything was written, while currentSettings_ already holds the new values
        // either way.
        if (!writeSideFile(folder, file, *text)) outcome.unwritten.push_back(folder.sideFilePath(file));
    }
    return outcome;
}

}  // namespace fernshade
