// The settings window's rules without the window: reading the lists' numbers,
// loading the working copy at activation (and the way back when a stored value
// does not fit its control), edits, and the apply with its checks and writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "security/password_text.h"
#include "settings/list_number.h"
#include "settings/password_change.h"
#include "settings/settings_dialog.h"
#include "settings/settings_record.h"
#include "settings/side_files.h"
#include "tests/unit/temp_folder.h"

namespace fernshade {
namespace {

namespace fs = std::filesystem;
using C = SettingsControl;

// The table traces how a list's text becomes a number. Blanks, tab and newline are skipped
// anywhere, but a carriage return stops the read ("\r7" gives 0). One leading sign is taken ("+-3"
// gives 0). Digits run until the first other character ("5e3" gives 5, "1,5" gives 1). A fraction
// rounds half to even: "2.5" gives 2 and "3.5" gives 4, while "2.500001" gives 3 and ".7" gives 1.
TEST(ListNumber, ReadsSignDigitsAndFractionWithBlanksAnywhere) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"7", 7},          {" 7", 7},         {"7 minutes", 7},    {"7 abc", 7},       {"45", 45},
        {"2.5", 2},        {"3.5", 4},        {"0.5", 0},          {"1.5", 2},         {"2.51", 3},
        {"2.50000", 2},    {"2.500001", 3},   {"2.49", 2},         {"-2.5", -2},       {"-3.5", -4},
        {"-0.4", 0},       {"+12", 12},       {"-5", -5},          {" - 5", -5},       {"1 2", 12},
        {"\t1\n0", 10},    {"1 . 5", 2},      {".7", 1},           {".", 0},           {"-", 0},
        {"", 0},           {"abc", 0},        {"   ", 0},          {"x7", 0},          {"1.2.3", 1},
        {"12abc34", 12},   {"0007", 7},       {"5e3", 5},          {"1,5", 1},         {"\r7", 0},
        {"+-3", 0},
    };
    // The text is printed in quotes so that blank-only cases stay readable in a failure.
    for (const Case& c : cases) EXPECT_EQ(readListNumber(c.text), c.value) << '"' << c.text << '"';
}

// Values beyond the 32-bit range stop at its ends instead of wrapping. "2147483647.5" would round
// up past the maximum and so stays at it, and 400 nines with or without a sign stop at the maximum
// or the minimum.
TEST(ListNumber, NumbersBeyondThe32BitRangeStopAtItsEnds) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(readListNumber("2147483647"), kMax);
    EXPECT_EQ(readListNumber("2147483646.5"), 2147483646);
    EXPECT_EQ(readListNumber("2147483647.5"), kMax);
    EXPECT_EQ(readListNumber("2147483648"), kMax);
    EXPECT_EQ(readListNumber("-2147483648"), kMin);
    EXPECT_EQ(readListNumber("-2147483649"), kMin);
    EXPECT_EQ(readListNumber(std::string(400, '9')), kMax);
    EXPECT_EQ(readListNumber("-" + std::string(400, '9') + ".9"), kMin);
}

TEST(ListNumber, TextsOfNumbersAndPhoneCounts) {
    // A number that is not negative gets one leading space, and a negative one shows its minus
    // sign instead.
    EXPECT_EQ(numberWithLeadingSpace(0), " 0");
    EXPECT_EQ(numberWithLeadingSpace(25), " 25");
    EXPECT_EQ(numberWithLeadingSpace(-3), "-3");
    // Zero phones is a word, one phone has no leading space, and two or more use the spaced
    // number.
    EXPECT_EQ(phoneCountText(0), "No phone");
    EXPECT_EQ(phoneCountText(1), "1 phone selected");
    EXPECT_EQ(phoneCountText(2), " 2 phones selected");
    EXPECT_EQ(phoneCountText(3), " 3 phones selected");
}

// The controls as a table of what was last put into each.
class RecordingView final : public SettingsView {
public:
    void setSliderPosition(SettingsControl slider, std::int32_t position) override {
        sliders[slider] = position;
        calls.push_back("slider");
    }
    // A negative index stands for no selection and shows an empty text; any other index shows what
    // entryText says the list holds there.
    void selectListEntry(SettingsControl list, int index) override {
        texts[list] = index < 0 ? "" : entryText(list, index);
        calls.push_back("entry");
    }
    void setText(SettingsControl control, const std::string& text) override { texts[control] = text; }
    // The map's operator[] inserts an empty string, so reading a box that was never set gives "".
    std::string text(SettingsControl control) override { return texts[control]; }
    void setCheckValue(SettingsControl checkBox, std::int32_t value) override {
        checks[checkBox] = value;
        calls.push_back("check");
    }
    void selectOption(SettingsControl option) override {
        // Exactly one of the three background options is true after each call.
        for (C o : {C::opBack1, C::opBack2, C::opBack4}) options[o] = o == option;
    }
    void setEnabled(SettingsControl control, bool enabled) override { this->enabled[control] = enabled; }

    static std::string entryText(SettingsControl list, int index) {
        // The inactivity lists hold plain digits from 1.
        if (list == C::cmbInactivityPhone || list == C::cmbInactivity) return std::to_string(index + 1);
        // The other lists hold numbers from 0, each with one leading space, as
        // numberWithLeadingSpace writes them.
        return " " + std::to_string(index);
    }

    std::map<SettingsControl, std::int32_t> sliders;
    std::map<SettingsControl, std::string> texts;
    std::map<SettingsControl, std::int32_t> checks;
    std::map<SettingsControl, bool> options;
    std::map<SettingsControl, bool> enabled;
    std::vector<std::string> calls;
};

// LockInactivityPhone 25 lies past the inactivity list's last entry (20), Background 2 maps to
// opBack4, and PlaySound 0 leaves the sound controls disabled. These values set the activation
// path the tests expect.
Settings storedSettings() {
    Settings s;
    s.LockTimePhone = 7;
    s.UnlockTimePhone = 2;
    s.LockInactivityPhone = 25;
    s.LockInactivity = 3;
    s.SLockHour = 9;
    s.SLockMin = 60;
    s.LogonSecurity = 1;
    s.LogonAttempts = 4;
    s.DefaultLogoff = 1;
    s.Access = 1;
    s.Optimize = 1;
    s.Background = 2;
    s.Inquiry = 1;
    s.TurnOffMonitor = 1;
    s.PlaySound = 0;
    s.SoundPath = "C:\\sounds\\bell.wav";
    s.ActionLock = "notepad.exe";
    s.ActionUnlock = "calc.exe";
    s.BackgroundPath = "C:\\pictures\\sea.jpg";
    return s;
}

// The tests change current before activate and read it after applySettings, so the model works on
// this very Settings object and on this view.
class SettingsDialog : public ::testing::Test {
protected:
    SettingsDialog() { fs::create_directories(root_ / "doc"); }
    std::string stored(SideFile file) {
        // The file is read in binary so that the CRLF each side file ends with stays visible.
        std::ifstream in(folder_.sideFilePath(file), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    SettingsRecord storedRecord() {
        // The record is zero-filled first; a failed read marks the test as failed but still
        // returns that record.
        SettingsRecord record{};
        EXPECT_TRUE(readSettingsRecord(folder_.settingsPath(), record));
        return record;
    }

    TempFolder temp_{"settings-dialog"};
    fs::path root_ = temp_.path();
    DataFolder folder_{root_};
    Settings current = storedSettings();
    RecordingView view;
    SettingsDialogModel model{current, view};
};

TEST_F(SettingsDialog, ActivationShowsTheSettingsInUseAndEndsWithApplyDisabled) {
    // Apply starts out enabled so that its final false proves the activation disabled it.
    view.enabled[C::cmdApply] = true;
    model.load();
    // 3 is the phone count shown in Label30, and true says a radio is present.
    model.activate(3, true);

    const SettingsWorkingCopy& w = model.working;
    EXPECT_EQ(w.tempLockTimePhone, 7);
    EXPECT_EQ(w.tempLockInactivityPhone, 25);
    // The working copy's names differ from the settings: Access is held as tempPasswordAccess and
    // Inquiry as tempHideProcess.
    EXPECT_EQ(w.tempPasswordAccess, 1);
    EXPECT_EQ(w.tempHideProcess, 1);
    EXPECT_EQ(w.tempBackgroundPath, "C:\\pictures\\sea.jpg");
    EXPECT_EQ(w.tempSoundPath, "C:\\sounds\\bell.wav");

    EXPECT_EQ(view.sliders[C::slLock], 7);
    EXPECT_EQ(view.sliders[C::slUnlock], 2);
    EXPECT_EQ(view.texts[C::cmbInactivityPhone], " 25") << "beyond the list: the number with one space";
    EXPECT_EQ(view.texts[C::cmbInactivity], "3") << "entry 3 of the list";
    EXPECT_EQ(view.texts[C::Label30], " 3 phones selected");
    EXPECT_EQ(view.texts[C::cmbSLStarth], " 9");
    EXPECT_EQ(view.texts[C::cmbSLStarthmin], " 60");
    EXPECT_EQ(view.texts[C::cmbLogonSecurity], " 4");
    EXPECT_EQ(view.checks[C::chLogonSecurity], 1);
    EXPECT_EQ(view.checks[C::chDefaultLogoff], 1);
    EXPECT_EQ(view.checks[C::chPasswordAccess], 1);
    EXPECT_EQ(view.checks[C::chHide], 1);
    EXPECT_EQ(view.checks[C::chOptimize], 1);
    EXPECT_EQ(view.checks[C::chMonitor], 1);
    EXPECT_EQ(view.checks[C::chSound], 0);
    EXPECT_TRUE(view.options[C::opBack4]);
    EXPECT_TRUE(view.enabled[C::txtPath]);
    EXPECT_TRUE(view.enabled[C::cmdGetImage]);
    EXPECT_FALSE(view.enabled[C::txtSoundPath]) << "sound off";
    EXPECT_FALSE(view.enabled[C::cmdGetSound]);
    EXPECT_EQ(view.texts[C::txtSoundPath], "C:\\sounds\\bell.wav");
    EXPECT_EQ(view.texts[C::txtLock], "notepad.exe");
    EXPECT_EQ(view.texts[C::txtUnlock], "calc.exe");
    EXPECT_TRUE(view.enabled[C::cmdSearch]);
    EXPECT_FALSE(view.enabled[C::cmdApply]);
    EXPECT_EQ(model.skipActivate, 0);
}

TEST_F(SettingsDialog, InactivityListsSelectTheirEntryOrNothing) {
    struct Case {
        std::int32_t minutes;
        const char* shown;
    };
    // 0 selects no entry and shows an empty text, 1 to 20 select an entry, and 21 or more show the
    // number with a leading space. The working copy keeps the number in every case.
    for (const Case& c : {Case{1, "1"}, Case{20, "20"}, Case{0, ""}, Case{21, " 21"}, Case{300, " 300"}}) {
        current.LockInactivityPhone = c.minutes;
        model.activate(0, true);
        EXPECT_EQ(view.texts[C::cmbInactivityPhone], c.shown) << c.minutes;
        EXPECT_EQ(model.working.tempLockInactivityPhone, c.minutes);
    }
}

TEST_F(SettingsDialog, BackgroundChoiceFollowsTheStoredValue) {
    // 0 gives opBack1, 1 gives opBack2, and 2 or any other value such as 7 gives opBack4. The path
    // box is enabled only for opBack4.
    for (auto [background, option, pathEnabled] :
         {std::tuple{0, C::opBack1, false}, std::tuple{1, C::opBack2, false}, std::tuple{2, C::opBack4, true},
          std::tuple{7, C::opBack4, true}}) {
        current.Background = background;
        model.activate(0, true);
        EXPECT_TRUE(view.options[option]) << background;
        EXPECT_EQ(view.enabled[C::txtPath], pathEnabled) << background;
        EXPECT_EQ(view.texts[C::txtPath], "C:\\pictures\\sea.jpg") << "the box keeps the path";
    }
}

TEST_F(SettingsDialog, AStoredValueThatDoesNotFitItsControlTakesTheWayBack) {
    struct Case {
        const char* name;
        void (*spoil)(Settings&);
    };
    // Each case spoils one value so that its control cannot show it: a slider outside 0 to 10,
    // negative minutes, or a check box that is neither 0 nor 1.
    const Case cases[] = {
        {"slider above 10", [](Settings& s) { s.LockTimePhone = 11; }},
        {"slider below 0", [](Settings& s) { s.UnlockTimePhone = -1; }},
        {"negative minutes", [](Settings& s) { s.LockInactivityPhone = -4; }},
        {"negative general minutes", [](Settings& s) { s.LockInactivity = -1; }},
        {"check box 3", [](Settings& s) { s.DefaultLogoff = 3; }},
        {"check box -1", [](Settings& s) { s.TurnOffMonitor = -1; }},
    };
    for (const Case& c : cases) {
        Settings spoilt = storedSettings();
        c.spoil(spoilt);
        // The new view is seeded with stale texts and with Apply enabled, so each expectation
        // proves that the way back overwrote it.
        RecordingView fresh;
        fresh.texts[C::txtLock] = "previous";
        fresh.texts[C::fraSelectedPhones] = "Selected phones";
        fresh.enabled[C::cmdApply] = true;
        SettingsDialogModel dialog(spoilt, fresh);
        dialog.activate(1, true);
        // The way back still shows the frame text, the phone count, the attempts list, the
        // background option and the check boxes. It ends with Apply disabled, and the working copy
        // keeps the spoilt number.
        EXPECT_EQ(fresh.texts[C::fraSelectedPhones], kInquiryRecommended) << c.name;
        EXPECT_EQ(fresh.texts[C::Label30], "1 phone selected") << c.name;
        EXPECT_EQ(fresh.texts[C::cmbLogonSecurity], " 4") << c.name;
        EXPECT_TRUE(fresh.options[C::opBack4]) << c.name;
        EXPECT_EQ(fresh.checks[C::chOptimize], 1) << c.name;
        // The boxes OK stores as they stand show the stored texts on this way too.
        EXPECT_EQ(fresh.texts[C::txtLock], "notepad.exe") << c.name;
        EXPECT_EQ(fresh.texts[C::txtUnlock], "calc.exe") << c.name;
        EXPECT_EQ(fresh.texts[C::txtSoundPath], "C:\\sounds\\bell.wav") << c.name;
        EXPECT_EQ(dialog.working.tempSoundPath, "C:\\sounds\\bell.wav") << c.name;
        EXPECT_FALSE(fresh.enabled[C::txtSoundPath]) << c.name << ": sound off";
        EXPECT_FALSE(fresh.enabled[C::cmdApply]) << c.name;
        EXPECT_EQ(dialog.working.tempLockInactivityPhone, spoilt.LockInactivityPhone) << c.name;
    }
    // Without a radio the frame says so.
    Settings spoilt = storedSettings();
    // 99 is no slider position; with no radio the frame shows kInquiryNotSupported instead of the
    // recommendation.
    spoilt.LockTimePhone = 99;
    RecordingView fresh;
    SettingsDialogModel dialog(spoilt, fresh);
    dialog.activate(0, false);
    EXPECT_EQ(fresh.texts[C::fraSelectedPhones], kInquiryNotSupported);
}

TEST_F(SettingsDialog, OkAfterTheWayBackStoresBackWhatWasStored) {
    struct Case {
        const char* name;
        void (*spoil)(Settings&);
        // What the apply's own checks correct, on the way back as on any other.
        void (*corrected)(SettingsRecord&);
    };
    auto none = [](SettingsRecord&) {};
    // Only negative minutes are changed by the apply's checks, to 1, which matches a typed "-1" in
    // the range test below.
    const Case cases[] = {
        {"slider above 10", [](Settings& s) { s.LockTimePhone = 11; }, none},
        {"slider below 0", [](Settings& s) { s.UnlockTimePhone = -1; }, none},
        {"check box 3", [](Settings& s) { s.DefaultLogoff = 3; }, none},
        {"check box -1", [](Settings& s) { s.TurnOffMonitor = -1; }, none},
        {"sound switch 7", [](Settings& s) { s.PlaySound = 7; }, none},
        {"schedule switch 9", [](Settings& s) { s.ScheduleLock = 9; }, none},
        {"negative minutes", [](Settings& s) { s.LockInactivityPhone = -4; },
         [](SettingsRecord& r) { r.LockInactivityPhone = 1; }},
    };
    for (const Case& c : cases) {
        Settings kept = storedSettings();
        // Sound is switched on here, unlike in storedSettings, and the sound-switch case then
        // spoils it to 7.
        kept.PlaySound = 1;
        c.spoil(kept);
        ASSERT_TRUE(writeSettingsRecord(folder_.settingsPath(), kept));
        for (auto [file, text] : {std::pair{SideFile::Sound, kept.SoundPath},
                                  std::pair{SideFile::ActionLock, kept.ActionLock},
                                  std::pair{SideFile::ActionUnlock, kept.ActionUnlock},
                                  std::pair{SideFile::Background, kept.BackgroundPath}}) {
            ASSERT_TRUE(writeSideFile(folder_, file, text));
        }
        // The expected record is read back from the file, so the comparison covers exactly what
        // the record format keeps.
        SettingsRecord expected = storedRecord();
        c.corrected(expected);
        const std::string sideFilesBefore = stored(SideFile::Sound) + stored(SideFile::ActionLock) +
                                            stored(SideFile::ActionUnlock) + stored(SideFile::Background);

        // Loaded as at start-up, shown in a window opened for the first time, and OK.
        Settings loaded;
        // The record gives the numbers, and the four texts come from their side files, in the same
        // steps start-up takes.
        copyRecordFields(storedRecord(), loaded);
        loaded.SoundPath = readSideFile(folder_, SideFile::Sound);
        loaded.ActionLock = readSideFile(folder_, SideFile::ActionLock);
        loaded.ActionUnlock = readSideFile(folder_, SideFile::ActionUnlock);
        loaded.BackgroundPath = readSideFile(folder_, SideFile::Background);
        RecordingView window;
        SettingsDialogModel dialog(loaded, window);
        dialog.load();
        dialog.activate(1, true);
        // OK straight after the way back must write the stored numbers and texts back unchanged,
        // apart from the one correction above.
        ASSERT_TRUE(dialog.applySettings(folder_).saved()) << c.name;

        EXPECT_EQ(storedRecord(), expected) << c.name;
        EXPECT_EQ(stored(SideFile::Sound) + stored(SideFile::ActionLock) + stored(SideFile::ActionUnlock) +
                      stored(SideFile::Background),
                  sideFilesBefore)
            << c.name;
        // The in-memory action text is still the one from its side file after the apply.
        EXPECT_EQ(loaded.ActionLock, "notepad.exe") << c.name;
    }
}

TEST_F(SettingsDialog, TheWayBackItselfNeverFails) {
    // Values that the way back's own steps cannot show either.
    current.LockTimePhone = 50;
    current.ScheduleLock = 9;
    current.LogonSecurity = -7;
    current.Optimize = 5;
    model.activate(2, true);
    EXPECT_EQ(view.texts[C::Label30], " 2 phones selected");
    EXPECT_EQ(view.texts[C::fraSelectedPhones], kInquiryRecommended);
    EXPECT_TRUE(view.options[C::opBack4]) << "later steps still ran";
    EXPECT_FALSE(view.enabled[C::cmdApply]);
}

TEST_F(SettingsDialog, SkipActivateKeepsTheEditsOnce) {
    model.activate(0, true);
    model.listChanged(C::cmbInactivityPhone, "45");
    // -1 makes the next activation keep the working copy and reset the counter to 0; the
    // activation after that reloads from current.
    model.skipActivate = -1;
    model.activate(0, true);
    EXPECT_EQ(model.working.tempLockInactivityPhone, 45) << "the activation after the phone search is skipped";
    EXPECT_EQ(model.skipActivate, 0);
    model.activate(0, true);
    EXPECT_EQ(model.working.tempLockInactivityPhone, 25) << "the next one reloads";
}

TEST_F(SettingsDialog, EditsChangeTheWorkingCopyAndEnableApply) {
    model.activate(0, true);
    struct Edit {
        const char* name;
        std::function<void()> edit;
        std::function<bool()> took;
    };
    const SettingsWorkingCopy& w = model.working;
    const Edit edits[] = {
        {"list typed", [&] { model.listChanged(C::cmbInactivityPhone, "7 minutes"); },
         [&] { return w.tempLockInactivityPhone == 7; }},
        {"list junk", [&] { model.listChanged(C::cmbLogonSecurity, "many"); }, [&] { return w.tempLogonAttempts == 0; }},
        {"hour", [&] { model.listChanged(C::cmbSUStarth, " 21"); }, [&] { return w.tempSUnLockHour == 21; }},
        {"slider", [&] { model.sliderChanged(C::slLock, 0); }, [&] { return w.tempLockTimePhone == 0; }},
        {"unlock slider", [&] { model.sliderChanged(C::slUnlock, 10); }, [&] { return w.tempUnlockTimePhone == 10; }},
        {"check box", [&] { model.checkBoxClicked(C::chMonitor, 0); }, [&] { return w.tempTurnOffMonitor == 0; }},
        {"hidden check box", [&] { model.checkBoxClicked(C::chHide, 0); }, [&] { return w.tempHideProcess == 0; }},
        {"access", [&] { model.checkBoxClicked(C::chPasswordAccess, 0); }, [&] { return w.tempPasswordAccess == 0; }},
        {"option", [&] { model.optionClicked(C::opBack2); }, [&] { return w.tempBackground == 1; }},
        {"text", [&] { model.textChanged(); }, [] { return true; }},
        {"browse", [&] { model.fileChosen(C::cmdGetSound, "C:\\a.wav"); },
         [&] { return w.tempSoundPath == "C:\\a.wav" && view.texts[C::txtSoundPath] == "C:\\a.wav"; }},
    };
    for (const Edit& e : edits) {
        // Apply is disabled before each edit, so every edit has to enable it again.
        view.enabled[C::cmdApply] = false;
        e.edit();
        EXPECT_TRUE(e.took()) << e.name;
        EXPECT_TRUE(view.enabled[C::cmdApply]) << e.name;
    }
}

// Each control's edit reaches its own setting through OK, and no other: the
// working copy's names differ from the settings' in three places.
TEST_F(SettingsDialog, EachEditLandsInItsOwnSettingAndNoOther) {
    struct Case {
        const char* name;
        std::function<void()> edit;
        std::int32_t Settings::*setting;
        std::int32_t value;
    };
    const Case cases[] = {
        {"lock slider", [&] { model.sliderChanged(C::slLock, 3); }, &Settings::LockTimePhone, 3},
        {"unlock slider", [&] { model.sliderChanged(C::slUnlock, 9); }, &Settings::UnlockTimePhone, 9},
        {"inactivity with phone", [&] { model.listChanged(C::cmbInactivityPhone, "11"); },
         &Settings::LockInactivityPhone, 11},
        {"inactivity", [&] { model.listChanged(C::cmbInactivity, "13"); }, &Settings::LockInactivity, 13},
        {"lock schedule", [&] { model.checkBoxClicked(C::chLockSchedule, 1); }, &Settings::ScheduleLock, 1},
        {"unlock schedule", [&] { model.checkBoxClicked(C::cbUnLockSchedule, 1); }, &Settings::ScheduleUnLock, 1},
        {"lock hour", [&] { model.listChanged(C::cmbSLStarth, " 5"); }, &Settings::SLockHour, 5},
        {"lock minute", [&] { model.listChanged(C::cmbSLStarthmin, " 17"); }, &Settings::SLockMin, 17},
        {"unlock hour", [&] { model.listChanged(C::cmbSUStarth, " 19"); }, &Settings::SUnLockHour, 19},
        {"unlock minute", [&] { model.listChanged(C::cmbSUStarthmin, " 41"); }, &Settings::SUnLockMin, 41},
        {"logon security", [&] { model.checkBoxClicked(C::chLogonSecurity, 0); }, &Settings::LogonSecurity, 0},
        {"attempts", [&] { model.listChanged(C::cmbLogonSecurity, " 8"); }, &Settings::LogonAttempts, 8},
        {"Windows' lock", [&] { model.checkBoxClicked(C::chDefaultLogoff, 0); }, &Settings::DefaultLogoff, 0},
        {"access password", [&] { model.checkBoxClicked(C::chPasswordAccess, 0); }, &Settings::Access, 0},
        {"optimize", [&] { model.checkBoxClicked(C::chOptimize, 0); }, &Settings::Optimize, 0},
        {"black background", [&] { model.optionClicked(C::opBack2); }, &Settings::Background, 1},
        {"hide process", [&] { model.checkBoxClicked(C::chHide, 0); }, &Settings::Inquiry, 0},
        {"monitor", [&] { model.checkBoxClicked(C::chMonitor, 0); }, &Settings::TurnOffMonitor, 0},
        {"sound", [&] { model.checkBoxClicked(C::chSound, 1); }, &Settings::PlaySound, 1},
    };
    for (const Case& c : cases) {
        current = storedSettings();
        Settings expected = current;
        // The expected settings differ from the stored ones in this one field only.
        expected.*c.setting = c.value;
        // Activation reloads the working copy from the reset current, so edits from the previous
        // case do not carry over.
        model.activate(1, true);
        c.edit();
        ASSERT_TRUE(model.applySettings(folder_).saved()) << c.name;
        // Both sides go through recordToWrite, so only the fields the record stores are compared,
        // first in memory and then on disk.
        EXPECT_EQ(recordToWrite(current), recordToWrite(expected)) << c.name;
        EXPECT_EQ(storedRecord(), recordToWrite(expected)) << c.name;
    }
}

TEST_F(SettingsDialog, SoundAndPictureControlsFollowTheirSwitches) {
    model.activate(0, true);
    // The sound switch enables or disables the path box and its Browse button, and leaves the path
    // text as it is.
    model.checkBoxClicked(C::chSound, 1);
    EXPECT_TRUE(view.enabled[C::txtSoundPath]);
    EXPECT_TRUE(view.enabled[C::cmdGetSound]);
    model.checkBoxClicked(C::chSound, 0);
    EXPECT_FALSE(view.enabled[C::txtSoundPath]);
    EXPECT_FALSE(view.enabled[C::cmdGetSound]);
    EXPECT_EQ(view.texts[C::txtSoundPath], "C:\\sounds\\bell.wav") << "the path stays";

    // Choosing a background without a user picture disables the path box but does not clear it;
    // opBack4 enables the box and Browse again and sets tempBackground to 2.
    model.optionClicked(C::opBack1);
    EXPECT_FALSE(view.enabled[C::txtPath]);
    EXPECT_EQ(view.texts[C::txtPath], "C:\\pictures\\sea.jpg") << "not cleared";
    model.optionClicked(C::opBack4);
    EXPECT_TRUE(view.enabled[C::txtPath]);
    EXPECT_TRUE(view.enabled[C::cmdGetImage]);
    EXPECT_EQ(model.working.tempBackground, 2);
}

TEST_F(SettingsDialog, ApplyCorrectsValuesOutsideTheirRanges) {
    struct Case {
        std::string text;
        std::int32_t stored;
    };
    // Traced from the cases: minutes from 0 to 300 are kept, while anything above 300 or below 0
    // is stored as 1. "99999999999" first stops at the 32-bit maximum and so is stored as 1 as
    // well.
    for (const Case& c : {Case{"301", 1}, Case{"300", 300}, Case{"0", 0}, Case{"-1", 1}, Case{"20", 20},
                          Case{"45", 45}, Case{"400", 1}, Case{"99999999999", 1}}) {
        model.activate(0, true);
        model.listChanged(C::cmbInactivityPhone, c.text);
        ASSERT_TRUE(model.applySettings(folder_).saved());
        EXPECT_EQ(current.LockInactivityPhone, c.stored) << c.text;
        EXPECT_EQ(storedRecord().LockInactivityPhone, c.stored) << c.text;
    }
    model.activate(0, true);
    model.listChanged(C::cmbLogonSecurity, "0");
    model.listChanged(C::cmbSLStarth, "24");
    model.listChanged(C::cmbSUStarth, "-3");
    model.listChanged(C::cmbSLStarthmin, "61");
    model.listChanged(C::cmbSUStarthmin, "60");
    model.listChanged(C::cmbInactivity, "301");
    ASSERT_TRUE(model.applySettings(folder_).saved());
    // Attempts below 1 become 1, hours are held to 0 to 23 (24 gives 23, -3 gives 0), and minutes
    // above 60 become 60.
    EXPECT_EQ(current.LogonAttempts, 1);
    EXPECT_EQ(current.SLockHour, 23);
    EXPECT_EQ(current.SUnLockHour, 0);
    EXPECT_EQ(current.SLockMin, 60);
    EXPECT_EQ(current.SUnLockMin, 60);
    EXPECT_EQ(current.LockInactivity, 1);
    // The result of this apply is not checked; only the correction of -5 to 1 is.
    model.listChanged(C::cmbLogonSecurity, "-5");
    model.applySettings(folder_);
    EXPECT_EQ(current.LogonAttempts, 1);
}

TEST_F(SettingsDialog, ApplyWritesTheRecordAndTheFourSideFiles) {
    model.activate(0, true);
    // A path typed by hand is the setting in memory; the side file keeps the
    // one loaded or chosen with Browse.
    view.texts[C::txtPath] = "C:\\pictures\\typed.bmp";
    view.texts[C::txtSoundPath] = "C:\\typed.wav";
    view.texts[C::txtLock] = "lock.cmd";
    model.textChanged();
    ASSERT_TRUE(model.applySettings(folder_).saved());
    // The in-memory settings take every box's text as typed.
    EXPECT_EQ(current.BackgroundPath, "C:\\pictures\\typed.bmp");
    EXPECT_EQ(current.SoundPath, "C:\\typed.wav");
    EXPECT_EQ(current.ActionLock, "lock.cmd");
    // Background and Sound side files keep their loaded paths, the lock action's file takes the
    // typed "lock.cmd", and each file ends with CRLF.
    EXPECT_EQ(stored(SideFile::Background), "C:\\pictures\\sea.jpg\r\n");
    EXPECT_EQ(stored(SideFile::Sound), "C:\\sounds\\bell.wav\r\n");
    EXPECT_EQ(stored(SideFile::ActionLock), "lock.cmd\r\n");
    EXPECT_EQ(stored(SideFile::ActionUnlock), "calc.exe\r\n");
    const SettingsRecord record = storedRecord();
    EXPECT_EQ(record.LockTimePhone, 7);
    EXPECT_EQ(record.Access, 1);
    EXPECT_EQ(record.Inquiry, 1);
    EXPECT_EQ(record.Background, 2);
    EXPECT_EQ(record.Active, current.Active) << "not the dialog's to change";
    EXPECT_EQ(record.FirstRun, 0);
    // The record is a fixed 90 bytes.
    EXPECT_EQ(fs::file_size(folder_.settingsPath()), 90u);
}

TEST_F(SettingsDialog, UserPictureThatIsNoPictureBecomesTheProductPictureSilently) {
    // A text file, an empty path, a path with no extension and a .png all fail the picture check.
    for (const char* path : {"C:\\notes.txt", "", "C:\\picture", "C:\\photo.png"}) {
        model.activate(0, true);
        model.optionClicked(C::opBack4);
        view.texts[C::txtPath] = path;
        ASSERT_TRUE(model.applySettings(folder_).saved());
        // A failed check turns the choice into background 0 with an empty path, writes a side file
        // that holds only CRLF, moves the view to opBack1 and leaves Apply disabled, all without a
        // message.
        EXPECT_EQ(current.Background, 0) << path;
        EXPECT_EQ(current.BackgroundPath, "") << path;
        EXPECT_EQ(stored(SideFile::Background), "\r\n") << path;
        EXPECT_TRUE(view.options[C::opBack1]) << path;
        EXPECT_FALSE(view.enabled[C::txtPath]) << path;
        EXPECT_FALSE(view.enabled[C::cmdApply]) << path;
    }
    // A picture is kept.
    model.activate(0, true);
    model.optionClicked(C::opBack4);
    // A .JPEG in capitals, chosen with Browse, passes the check, so its extension is matched
    // without regard to case.
    model.fileChosen(C::cmdGetImage, "C:\\Pictures\\Sea.JPEG");
    ASSERT_TRUE(model.applySettings(folder_).saved());
    EXPECT_EQ(current.Background, 2);
    EXPECT_EQ(stored(SideFile::Background), "C:\\Pictures\\Sea.JPEG\r\n");
}

// "Keep a presence log" lives in a side file of its own, not in the record.
TEST_F(SettingsDialog, ThePresenceLogBoxIsStoredBesideTheRecord) {
    model.activate(0, true);
    // storedSettings leaves KeepPresenceLog unset, and the box shows 0.
    EXPECT_EQ(view.checks[C::chPresenceLog], 0) << "off by default";
    model.checkBoxClicked(C::chPresenceLog, 1);
    ASSERT_TRUE(model.applySettings(folder_).saved());
    EXPECT_EQ(current.KeepPresenceLog, 1);
    EXPECT_EQ(stored(SideFile::PresenceLog), "1\r\n");
    // The record stays 90 bytes, so the flag lives only in its side file.
    EXPECT_EQ(fs::file_size(folder_.settingsPath()), 90u);

    model.checkBoxClicked(C::chPresenceLog, 0);
    ASSERT_TRUE(model.applySettings(folder_).saved());
    EXPECT_EQ(current.KeepPresenceLog, 0);
    EXPECT_EQ(stored(SideFile::PresenceLog), "0\r\n");
}

TEST_F(SettingsDialog, FailedWritesAreAllNamedAndTheWorkingCopyStays) {
    // The "gone" folder was never created, so every write fails.
    DataFolder missing(root_ / "gone");
    model.activate(0, true);
    model.listChanged(C::cmbInactivityPhone, "12");
    const SettingsWorkingCopy before = model.working;
    const ApplyOutcome outcome = model.applySettings(missing);
    ASSERT_FALSE(outcome.saved());
    // Failed paths are listed in write order: the record, then Background, up to ActionUnlock at
    // index 4 and PresenceLog at index 5.
    ASSERT_EQ(outcome.unwritten.size(), 6u) << "every write is tried";
    EXPECT_EQ(outcome.unwritten[0], missing.settingsPath());
    EXPECT_EQ(outcome.unwritten[1], missing.sideFilePath(SideFile::Background));
    EXPECT_EQ(outcome.unwritten[4], missing.sideFilePath(SideFile::ActionUnlock));
    EXPECT_EQ(outcome.unwritten[5], missing.sideFilePath(SideFile::PresenceLog));
    // A failed apply leaves the working copy as it was, so the edits are not lost.
    EXPECT_EQ(model.working, before);
    const std::string message = settingsNotSavedMessage(outcome);
    EXPECT_NE(message.find("could not be saved"), std::string::npos);
    // The message names the record's path.
    EXPECT_NE(message.find(missing.settingsPath().string()), std::string::npos);
}

// The password store as the change sees it: one current password.
struct Passwords {
    std::string current = "tulip";
    bool failSave = false;
    std::vector<std::string> checked;
    // The old password is compared exactly, so a change of case such as "Tulip" is refused; each
    // typed value is also recorded.
    PasswordCheck check() {
        return [this](const std::string& typed) {
            checked.push_back(typed);
            return typed == current;
        };
    }
    PasswordChangeSaver saver() {
        // The new password is stored only when failSave is false, and current changes only then.
        return [this](const std::string& password) {
            if (failSave) return false;
            current = password;
            return true;
        };
    }
};

TEST(PasswordChange, EachRefusalHasItsMessageAndStoresNothing) {
    const std::string kTooLong(kMaxPasswordLength + 1, 'x');
    struct Case {
        const char* old;
        const char* fresh;
        const char* confirm;
        std::string_view message;
    };
    // The order of checks traced from the cases: a wrong old password wins over everything, then
    // an empty new or confirm box, then length, then equality. A too long "new" with a short
    // confirm is refused as too long, not as different, and a trailing blank or a change of case
    // counts as different.
    const Case cases[] = {
        {"wrong", "", "", kIncorrectPassword},
        {"wrong", "a", "b", kIncorrectPassword},
        {"wrong", "same", "same", kIncorrectPassword},
        {"Tulip", "same", "same", kIncorrectPassword},
        {"", "same", "same", kIncorrectPassword},
        {"tulip", "", "", kIncorrectNewPasswordChange},
        {"tulip", "new", "", kIncorrectNewPasswordChange},
        {"tulip", "", "new", kIncorrectNewPasswordChange},
        {"tulip", "new", "New", kNewPasswordsNotEqual},
        {"tulip", "new", "new ", kNewPasswordsNotEqual},
        // One more than the cover's password box takes, in either box.
        {"tulip", kTooLong.c_str(), kTooLong.c_str(), kNewPasswordTooLong},
        {"tulip", kTooLong.c_str(), "new", kNewPasswordTooLong},
        {"tulip", "new", kTooLong.c_str(), kNewPasswordTooLong},
    };
    for (const Case& c : cases) {
        Passwords passwords;
        const PasswordChangeAnswer answer =
            changePassword(c.old, c.fresh, c.confirm, passwords.check(), passwords.saver());
        EXPECT_EQ(answer.message, c.message) << c.old << "/" << c.fresh << "/" << c.confirm;
        EXPECT_FALSE(answer.changed);
        // The store is untouched after every refusal.
        EXPECT_EQ(passwords.current, "tulip");
    }
}

TEST(PasswordChange, APasswordAsLongAsTheCoverTakesIsSet) {
    Passwords passwords;
    // Exactly kMaxPasswordLength characters is still accepted.
    const std::string longest(kMaxPasswordLength, 'x');
    const PasswordChangeAnswer answer = changePassword("tulip", longest, longest, passwords.check(), passwords.saver());
    EXPECT_EQ(answer.message, kPasswordChangedMessage);
    EXPECT_EQ(passwords.current, longest);
}

TEST(PasswordChange, ASecondChangeNeedsTheNewPassword) {
    Passwords passwords;
    PasswordChangeAnswer answer = changePassword("tulip", "rose", "rose", passwords.check(), passwords.saver());
    EXPECT_EQ(answer.message, kPasswordChangedMessage);
    EXPECT_TRUE(answer.changed);
    // After a change the old password is refused and the new one is needed.
    answer = changePassword("tulip", "lily", "lily", passwords.check(), passwords.saver());
    EXPECT_EQ(answer.message, kIncorrectPassword);
    answer = changePassword("rose", "lily", "lily", passwords.check(), passwords.saver());
    EXPECT_EQ(answer.message, kPasswordChangedMessage);
    EXPECT_EQ(passwords.current, "lily");
}

TEST(PasswordChange, ASaveThatFailsSaysSoAndChangesNothing) {
    Passwords passwords;
    passwords.failSave = true;
    PasswordChangeAnswer answer = changePassword("tulip", "rose", "rose", passwords.check(), passwords.saver());
    // A save that returns false gives a warning and leaves the stored password as it was.
    EXPECT_EQ(answer.message, kPasswordChangeNotSaved);
    EXPECT_EQ(answer.icon, MessageIcon::Warning);
    EXPECT_FALSE(answer.changed);
    EXPECT_EQ(passwords.current, "tulip");
    // A save or check that throws counts as a failure, never as success.
    answer = changePassword("tulip", "rose", "rose", passwords.check(),
                            [](const std::string&) -> bool { throw std::runtime_error("registry"); });
    EXPECT_EQ(answer.message, kPasswordChangeNotSaved);
    answer = changePassword("tulip", "rose", "rose",
                            [](const std::string&) -> bool { throw std::runtime_error("crypto"); }, passwords.saver());
    // A check that throws counts as a wrong old password.
    EXPECT_EQ(answer.message, kIncorrectPassword);
}

}  // namespace
}  // namespace fernshade
