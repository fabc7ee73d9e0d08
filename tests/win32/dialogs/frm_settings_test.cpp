// frmSettings as a real window under Wine, driven from a second thread: its
// layout in twips, the pages, the close box, Browse, the password change, the
// help and web buttons, and a save that fails.
#include "settings/win32/frm_settings.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "text_fit_check.h"
#include "security/password_text.h"
#include "settings/password_change.h"
#include "settings/settings_record.h"
#include "settings/side_files.h"

namespace fernshade::testing {
namespace {

namespace fs = std::filesystem;
using C = SettingsControl;
using win32::FrmSettings;

// SettingsControl values are used directly as the dialog's control ids, for GetDlgItem and
// WM_COMMAND.
int id(C c) { return static_cast<int>(c); }

// Records each help path instead of opening anything; HelpWebAndLogButtons expects the exact list
// and order.
class RecordingHelp final : public win32::HelpFileOpener {
public:
    void openHelp(HWND, const fernshade::fs::path& path) override { paths.push_back(path.string()); }
    std::vector<std::string> paths;
};

// Each call records the filter and returns `answer`; an empty optional plays the part of a
// cancelled choice.
class ScriptedFiles final : public win32::FileChooser {
public:
    std::optional<std::string> chooseFile(HWND, const std::string& filter) override {
        filters.push_back(filter);
        return answer;
    }
    std::optional<std::string> answer;
    std::vector<std::string> filters;
};

// An exact, case-sensitive match. current starts as "tulip", and the fixture's save callback
// replaces it.
class KnownPassword final : public PasswordCheckPort {
public:
    bool isUserPassword(const std::string& typed) override { return typed == current; }
    std::string current = "tulip";
};

// A random suffix, so runs don't share a folder.
fs::path tempRoot() {
    std::random_device rd;
    return fs::temp_directory_path() / ("fernshade-frmsettings-" + std::to_string(rd()));
}

class FrmSettingsTest : public ::testing::Test {
protected:
    // The owner window is made on the test thread, which is also the thread run() shows the form
    // on.
    FrmSettingsTest() {
        fs::create_directories(root_ / "doc");
        owner_ = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "owner", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                 nullptr);
    }
    // The form goes first, before the owner window its window is owned by, and only then the
    // folder.
    ~FrmSettingsTest() override {
        form_.reset();
        DestroyWindow(owner_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    FrmSettings& form() {
        // Made on first use, so a test can set current_, failSave_ or realFileDialog_ beforehand.
        // With realFileDialog_ set no chooser is passed, and the test expects the standard
        // open-file dialog to appear.
        if (!form_) form_ = std::make_unique<FrmSettings>(state_, owner_, &help_, realFileDialog_ ? nullptr : &files_);
        return *form_;
    }

    // Shows the window modally while `drive` works it; `drive` must close it.
    void run(const std::function<void(DialogDriver&, HWND)>& drive) {
        // show runs on this thread; if drive left the window up, Cancel is pressed after 3 s so
        // the test cannot hang.
        withDriver([&] { form().show(); },
                   [&](DialogDriver& driver) {
                       HWND dialog = driver.waitForDialog();
                       if (!dialog) return;
                       drive(driver, dialog);
                       if (!DialogDriver::waitGone(dialog, 3000)) {
                           DialogDriver::click(GetDlgItem(dialog, IDCANCEL));
                           DialogDriver::waitGone(dialog);
                       }
                   });
    }

    static HWND control(HWND dialog, C c) { return GetDlgItem(dialog, id(c)); }
    // TCM_SETCURSEL alone does not send TCN_SELCHANGE, so the notification a user's click would
    // bring is sent by hand.
    static void showPage(HWND dialog, int page) {
        HWND tabs = control(dialog, C::tabs);
        SendMessageA(tabs, TCM_SETCURSEL, page, 0);
        // The NMHDR lives on this thread's stack; this is fine because SendMessageA returns only
        // after the UI thread has handled it.
        NMHDR change{tabs, static_cast<UINT_PTR>(id(C::tabs)), static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageA(dialog, WM_NOTIFY, id(C::tabs), reinterpret_cast<LPARAM>(&change));
    }
    static bool enabled(HWND dialog, C c) { return IsWindowEnabled(control(dialog, c)) != FALSE; }

    // Declared before state_, which is built from them; folder_ needs root_ first.
    fs::path root_ = tempRoot();
    DataFolder folder_{root_};
    Settings current_;
    FavoriteCollection phones_;
    bool radioFound_ = true;
    std::string stack_ = "Microsoft";
    KnownPassword password_;
    std::vector<std::string> saved_;
    bool failSave_ = false;
    int closes_ = 0;
    int logClears_ = 0;
    int logOpens_ = 0;
    ProgramState state_{current_,
                        phones_,
                        folder_,
                        radioFound_,
                        stack_,
                        "C:\\Program Files\\Fernshade",
                        password_,
                        [this](const std::string& p) {
                            // A refused save returns false and changes nothing. A saved one is
                            // recorded and becomes the password KnownPassword accepts.
                            if (failSave_) return false;
                            saved_.push_back(p);
                            password_.current = p;
                            return true;
                        },
                        [this] { ++logClears_; },
                        [this] { ++logOpens_; },
                        [this] { ++closes_; },
                        [this] {
                            // Each search adds one phone whose address ends in 10 plus the search
                            // count: the first search gives "00:11:22:33:44:11".
                            ++searches_;
                            clsFavorite phone;
                            phone.sFavoriteAddress = "00:11:22:33:44:" + std::to_string(10 + searches_);
                            phones_.add(phone);
                        },
                        [this] { ++statusOpenings_; }};
    int searches_ = 0;
    // Atomic because the UI thread increments it while the driver thread polls it.
    std::atomic<int> statusOpenings_ = 0;
    RecordingHelp help_;
    ScriptedFiles files_;
    bool realFileDialog_ = false;
    // Taken while the fixture is built on the test thread, the same thread that later shows the
    // form.
    DWORD uiThread_ = GetCurrentThreadId();
    HWND owner_ = nullptr;
    std::unique_ptr<FrmSettings> form_;
};

TEST_F(FrmSettingsTest, CreatedHiddenByTheStackAndLaidOutInTwips) {
    // No run(): the window is only created, never shown, so it can be checked while hidden.
    form().SetBluetoothStack("Microsoft");
    HWND dialog = form().hwnd();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(textOf(control(dialog, C::lbBluetoothStack)), "Detected PC Bluetooth solution Microsoft");
    // Page 4, "Other", is the page the window opens on.
    EXPECT_EQ(SendMessageA(control(dialog, C::tabs), TCM_GETCURSEL, 0, 0), 4) << "Other";
    EXPECT_EQ(SendMessageA(control(dialog, C::tabs), TCM_GETITEMCOUNT, 0, 0), 5);
    EXPECT_EQ(textOf(dialog), "Bluetooth PC Fernshade!");
    const LONG style = GetWindowLongA(dialog, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU) << "a close box";
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner_) << "owned: never in the taskbar";
    // The checks above hold at any resolution; only the pixel checks below are skipped.
    if (!screenIs96Dpi()) GTEST_SKIP() << "layout checked at 96 dpi";
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 418);   // 6270 twips
    EXPECT_EQ(client.bottom, 510);  // 7650 twips
    struct Expected {
        C control;
        RECT rect;
    };
    // At 96 dpi one pixel is 15 twips: the tabs' corner at 8,8 is 120 twips, and 409 is 6135
    // twips.
    for (const Expected& e : {Expected{C::tabs, {8, 8, 409, 473}}, Expected{C::cmdOK, {176, 480, 249, 505}},
                              Expected{C::cmdCancel, {256, 480, 329, 505}}, Expected{C::cmdApply, {336, 480, 409, 505}},
                              Expected{C::fraSelectedPhones, {24, 120, 393, 217}}}) {
        EXPECT_EQ(rectInParent(control(dialog, e.control)).left, e.rect.left) << id(e.control);
        EXPECT_EQ(rectInParent(control(dialog, e.control)).top, e.rect.top) << id(e.control);
        EXPECT_EQ(rectInParent(control(dialog, e.control)).right, e.rect.right) << id(e.control);
        EXPECT_EQ(rectInParent(control(dialog, e.control)).bottom, e.rect.bottom) << id(e.control);
    }
    // The sliders: 3615 twips wide, 0-10, steps 1 and 5.
    HWND slider = control(dialog, C::slLock);
    RECT r = rectInParent(slider);
    EXPECT_EQ(r.right - r.left, 241);
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 10);
    EXPECT_EQ(SendMessageA(slider, TBM_GETPAGESIZE, 0, 0), 5);
    // Frames and the check box that are never shown.
    EXPECT_FALSE(GetWindowLongA(control(dialog, C::chOptimize), GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(GetWindowLongA(control(dialog, C::chHide), GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(GetWindowLongA(control(dialog, C::cmbSLStarth), GWL_STYLE) & WS_VISIBLE);
    // Each drop-down is expected to hold exactly this many entries.
    EXPECT_EQ(SendMessageA(control(dialog, C::cmbSLStarthmin), CB_GETCOUNT, 0, 0), 61);
    EXPECT_EQ(SendMessageA(control(dialog, C::cmbInactivityPhone), CB_GETCOUNT, 0, 0), 20);
    EXPECT_EQ(SendMessageA(control(dialog, C::cmbLogonSecurity), CB_GETCOUNT, 0, 0), 9);
}

TEST_F(FrmSettingsTest, EveryWordFitsOnEveryPage) {
    form().SetBluetoothStack("Microsoft");
    const char* names[] = {"settings-1-find-phone", "settings-2-phone-settings", "settings-3-lock-screen",
                           "settings-4-security-settings", "settings-5-other"};
    // One "(not shown)" per page, so a window that never appeared fails all five.
    std::vector<std::vector<std::string>> problems(5, {"(not shown)"});
    run([&](DialogDriver&, HWND dialog) {
        for (int page = 0; page < 5; ++page) {
            showPage(dialog, page);
            problems[page] = textFitProblems(dialog);
            saveScreenshot(dialog, names[page]);
        }
        DialogDriver::click(control(dialog, C::cmdCancel));
    });
    for (int page = 0; page < 5; ++page) EXPECT_EQ(problems[page], std::vector<std::string>{}) << names[page];
}

// Every control answers to a number of its own: a second control under one
// number would hide from everything that finds controls by it.
TEST_F(FrmSettingsTest, NoTwoControlsShareANumber) {
    form().SetBluetoothStack("Microsoft");
    std::map<int, int> controlsOf;
    run([&](DialogDriver&, HWND dialog) {
        for (HWND child : childrenOf(dialog)) {
            // The dialog's own controls; a drop-down list's edit box is the list's.
            if (GetParent(child) != dialog) continue;
            const int id = GetDlgCtrlID(child);
            if (id > 0 && id != 0xFFFF) ++controlsOf[id];
        }
        DialogDriver::click(control(dialog, C::cmdCancel));
    });
    // Guards against a run that found no controls passing the loop below.
    ASSERT_FALSE(controlsOf.empty());
    for (const auto& [id, count] : controlsOf) EXPECT_EQ(count, 1) << "control " << id;
}

TEST_F(FrmSettingsTest, MovedToAMonitorOfAnotherResolutionItLaysItselfOutAgain) {
    form().SetBluetoothStack("Microsoft");
    HDC screen = GetDC(nullptr);
    const int from = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // 48 dpi more than now, e.g. 96 to 144.
    const int to = from + 48;
    std::vector<std::vector<std::string>> problems(5, {"(not shown)"});
    RECT client{}, tabs{}, windowAt{};
    LOGFONTA font{};
    std::vector<RECT> before, after;
    // Each direct child's rectangle in tab order, with the client rectangle last, so two layouts
    // compare entry by entry.
    auto layout = [](HWND dialog) {
        std::vector<RECT> rects;
        for (HWND child : childrenOf(dialog)) {
            if (GetParent(child) == dialog) rects.push_back(rectInParent(child));
        }
        RECT c{};
        GetClientRect(dialog, &c);
        rects.push_back(c);
        return rects;
    };
    run([&](DialogDriver&, HWND dialog) {
        before = layout(dialog);
        RECT suggested{40, 30, 40 + 700, 30 + 900};
        // Sent on the driver thread, so it returns only once the window has laid itself out again.
        SendMessageA(dialog, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
        GetClientRect(dialog, &client);
        tabs = rectInParent(control(dialog, C::tabs));
        GetWindowRect(dialog, &windowAt);
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control(dialog, C::cmdOK), WM_GETFONT, 0, 0)), sizeof font,
                   &font);
        for (int page = 0; page < 5; ++page) {
            showPage(dialog, page);
            problems[page] = textFitProblems(dialog, to);
        }
        // And back: the window is as it was.
        showPage(dialog, 4);
        RECT back{10, 10, 500, 600};
        // The suggested rectangle differs from the first one; only the client rectangle and child
        // positions are compared, not where the window sits.
        SendMessageA(dialog, WM_DPICHANGED, MAKEWPARAM(from, from), reinterpret_cast<LPARAM>(&back));
        after = layout(dialog);
        DialogDriver::click(control(dialog, C::cmdCancel));
    });
    // 8 points at `to` dpi: at 144 dpi that is -MulDiv(8, 144, 72) = -16.
    EXPECT_EQ(font.lfHeight, -MulDiv(8, to, 72));
    EXPECT_EQ(tabs.left, twipsToPixels(120, to));
    EXPECT_EQ(tabs.top, twipsToPixels(120, to));
    EXPECT_EQ(client.right, twipsToPixels(6270, to));
    // Only a lower bound on the height, while the width must match exactly.
    EXPECT_GE(client.bottom, twipsToPixels(7650, to));
    EXPECT_EQ(windowAt.left, 40);
    EXPECT_EQ(windowAt.top, 30);
    for (int page = 0; page < 5; ++page) EXPECT_EQ(problems[page], std::vector<std::string>{}) << "page " << page;
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_TRUE(EqualRect(&before[i], &after[i])) << "control " << i << ": " << rectText(before[i]) << " then "
                                                      << rectText(after[i]);
    }
}

TEST_F(FrmSettingsTest, CloseBoxDestroysAndTheNextShowingStartsAfresh) {
    form().SetBluetoothStack("Microsoft");
    run([&](DialogDriver&, HWND dialog) {
        showPage(dialog, 1);
        // Posted, and drive returns at once; run waits for the window to go.
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    // The close box is expected to destroy the window, not just hide it.
    EXPECT_FALSE(form().exists());
    EXPECT_EQ(closes_, 1) << "settingActiveFalse from the close box";
    std::string caption;
    LRESULT page = -1;
    run([&](DialogDriver&, HWND dialog) {
        caption = textOf(control(dialog, C::lbBluetoothStack));
        page = SendMessageA(control(dialog, C::tabs), TCM_GETCURSEL, 0, 0);
        DialogDriver::click(control(dialog, C::cmdCancel));
    });
    // The second showing starts afresh: SetBluetoothStack's text is not kept, and the page is back
    // to 4 although page 1 was last shown.
    EXPECT_EQ(caption, "Detected Bluetooth solution");
    EXPECT_EQ(page, 4);
    EXPECT_EQ(closes_, 2) << "settingActiveFalse from Cancel";
}

TEST_F(FrmSettingsTest, BrowseFillsTheBoxAndACancelLeavesIt) {
    current_.Background = 2;
    current_.BackgroundPath = "C:\\old.jpg";
    current_.PlaySound = 1;
    std::string afterCancel, afterChoice, soundAfterChoice;
    bool applyAfterCancel = true, applyAfterChoice = false;
    run([&](DialogDriver& driver, HWND dialog) {
        showPage(dialog, 2);
        // No answer stands for a cancelled choice.
        files_.answer.reset();
        DialogDriver::click(control(dialog, C::cmdGetImage));
        // The click is posted; settle puts its marker after it, so the click has been handled when
        // it returns. Any edit box of the dialog will do, even one on another page.
        DialogDriver::settle(control(dialog, C::txtOldPassword));
        afterCancel = textOf(control(dialog, C::txtPath));
        applyAfterCancel = enabled(dialog, C::cmdApply);
        files_.answer = "C:\\new.gif";
        DialogDriver::click(control(dialog, C::cmdGetImage));
        DialogDriver::settle(control(dialog, C::txtOldPassword));
        afterChoice = textOf(control(dialog, C::txtPath));
        applyAfterChoice = enabled(dialog, C::cmdApply);
        files_.answer = "C:\\ring.wav";
        DialogDriver::click(control(dialog, C::cmdGetSound));
        DialogDriver::settle(control(dialog, C::txtOldPassword));
        soundAfterChoice = textOf(control(dialog, C::txtSoundPath));
        // OK, so the background and sound choices are expected in current_ and in the side files.
        DialogDriver::click(control(dialog, C::cmdOK));
    });
    EXPECT_EQ(afterCancel, "C:\\old.jpg");
    EXPECT_FALSE(applyAfterCancel);
    EXPECT_EQ(afterChoice, "C:\\new.gif");
    EXPECT_TRUE(applyAfterChoice);
    EXPECT_EQ(soundAfterChoice, "C:\\ring.wav");
    // filters[1] is the second image Browse and is not compared.
    ASSERT_EQ(files_.filters.size(), 3u);
    EXPECT_EQ(files_.filters[0], "Images *.jpg *.jpeg *.bmp *.gif *.ico|*.jpg;*.jpeg;*.bmp;*.gif;*.ico|");
    EXPECT_EQ(files_.filters[2], "Sound (*.wav)|*.wav|All files (*.*)|*.*|");
    EXPECT_EQ(current_.BackgroundPath, "C:\\new.gif");
    EXPECT_EQ(readSideFile(folder_, SideFile::Background), "C:\\new.gif");
    EXPECT_EQ(readSideFile(folder_, SideFile::Sound), "C:\\ring.wav");
}

TEST_F(FrmSettingsTest, TheSoundBrowseOffersWaveFilesFirstAndAllFilesSecond) {
    realFileDialog_ = true;
    current_.PlaySound = 1;
    std::vector<std::string> types;
    run([&](DialogDriver&, HWND dialog) {
        showPage(dialog, 2);
        DialogDriver::click(control(dialog, C::cmdGetSound));
        // The standard open-file dialog, owned by the settings window.
        HWND open = testing::waitFor([&]() -> HWND {
            for (HWND window : testing::topWindowsOf(uiThread_)) {
                if (window != dialog && GetWindow(window, GW_OWNER) == dialog && IsWindowVisible(window)) return window;
            }
            return nullptr;
        });
        ASSERT_NE(open, nullptr);
        HWND fileTypes = GetDlgItem(open, 0x470);  // cmb1, "Files of type"
        ASSERT_NE(fileTypes, nullptr);
        const auto count = SendMessageA(fileTypes, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[128] = {};
            SendMessageA(fileTypes, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            types.push_back(text);
        }
        // The selected index goes last, after the entries, so one comparison checks both.
        types.push_back("selected: " + std::to_string(SendMessageA(fileTypes, CB_GETCURSEL, 0, 0)));
        // The open-file dialog is closed first, then Cancel ends the settings window.
        PostMessageA(open, WM_COMMAND, IDCANCEL, 0);
        DialogDriver::waitGone(open);
        DialogDriver::click(control(dialog, C::cmdCancel));
    });
    EXPECT_EQ(types, (std::vector<std::string>{"Sound (*.wav)", "All files (*.*)", "selected: 0"}));
}

TEST_F(FrmSettingsTest, OkAfterAStoredValueThatDoesNotFitKeepsEverything) {
    struct Case {
        const char* name;
        // A capture-free lambda converts to this plain function pointer.
        void (*spoil)(Settings&);
    };
    const Case cases[] = {
        {"slider position 11", [](Settings& s) { s.LockTimePhone = 11; }},
        {"DefaultLogoff 3", [](Settings& s) { s.DefaultLogoff = 3; }},
        {"TurnOffMonitor -1", [](Settings& s) { s.TurnOffMonitor = -1; }},
        {"inactivity minutes -4", [](Settings& s) { s.LockInactivityPhone = -4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings stored;
        stored.LockInactivityPhone = 5;
        stored.LogonAttempts = 3;
        stored.PlaySound = 1;
        stored.SoundPath = "C:\\sounds\\bell.wav";
        stored.ActionLock = "lock.cmd /quiet";
        stored.ActionUnlock = "unlock.cmd";
        stored.Background = 2;
        stored.BackgroundPath = "C:\\pictures\\sea.jpg";
        // Only one field per case is out of range; everything else is a valid value.
        c.spoil(stored);
        ASSERT_TRUE(writeSettingsRecord(folder_.settingsPath(), stored));
        for (SideFile file : {SideFile::Sound, SideFile::ActionLock, SideFile::ActionUnlock, SideFile::Background}) {
            const std::string& text = file == SideFile::Sound        ? stored.SoundPath
                                      : file == SideFile::ActionLock ? stored.ActionLock
                                      : file == SideFile::ActionUnlock ? stored.ActionUnlock
                                                                       : stored.BackgroundPath;
            ASSERT_TRUE(writeSideFile(folder_, file, text));
        }
        // Whole file, read in binary, so the comparison covers every byte.
        auto bytes = [](const fernshade::fs::path& path) {
            std::ifstream in(fs::path(path.native()), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        // The record file, then the four side files, each after a "|".
        auto everything = [&] {
            std::string all = bytes(folder_.settingsPath());
            for (SideFile file : {SideFile::Sound, SideFile::ActionLock, SideFile::ActionUnlock, SideFile::Background})
                all += "|" + bytes(folder_.sideFilePath(file));
            return all;
        };
        const std::string before = everything();

        // As the program loads them, into a window made afresh.
        SettingsRecord record{};
        ASSERT_TRUE(readSettingsRecord(folder_.settingsPath(), record));
        current_ = Settings{};
        copyRecordFields(record, current_);
        current_.SoundPath = readSideFile(folder_, SideFile::Sound);
        current_.ActionLock = readSideFile(folder_, SideFile::ActionLock);
        current_.ActionUnlock = readSideFile(folder_, SideFile::ActionUnlock);
        current_.BackgroundPath = readSideFile(folder_, SideFile::Background);
        // A new form, so the window is built from the reloaded current_.
        form_.reset();
        std::string lockBox;
        run([&](DialogDriver&, HWND dialog) {
            lockBox = textOf(control(dialog, C::txtLock));
            DialogDriver::click(control(dialog, C::cmdOK));
        });
        EXPECT_EQ(lockBox, "lock.cmd /quiet");
        std::string after = everything();
        // Negative inactivity minutes are the one change allowed. After checking it, the corrected
        // record must equal the original with only that field put back, and the original record
        // bytes are spliced into `after`. The splice relies on the record file being
        // kSettingsRecordSize bytes, so the rest still compares the side files.
        if (stored.LockInactivityPhone < 0) {
            // Every apply turns negative minutes into 1; nothing else changes.
            SettingsRecord corrected{};
            ASSERT_TRUE(readSettingsRecord(folder_.settingsPath(), corrected));
            EXPECT_EQ(corrected.LockInactivityPhone, 1);
            corrected.LockInactivityPhone = -4;
            EXPECT_EQ(corrected, record);
            after = before.substr(0, kSettingsRecordSize) + after.substr(kSettingsRecordSize);
        }
        EXPECT_EQ(after, before);
        EXPECT_EQ(current_.ActionUnlock, "unlock.cmd");
    }
}

TEST_F(FrmSettingsTest, PasswordChangeGivesItsFourMessagesAndEmptiesTheBoxes) {
    std::vector<std::string> messages;
    std::vector<std::string> boxesAfter;
    // Types all three boxes, presses Set Password, reads and answers the box, and records what the
    // three boxes hold afterwards, joined together.
    auto attempt = [&](DialogDriver& driver, HWND dialog, const char* old, const char* fresh, const char* confirm) {
        DialogDriver::type(control(dialog, C::txtOldPassword), old);
        DialogDriver::type(control(dialog, C::txtNewPassword), fresh);
        DialogDriver::type(control(dialog, C::txtConfirmNewPassword), confirm);
        DialogDriver::click(control(dialog, C::cmdSetPassword));
        messages.push_back(driver.readAndClose(dialog).text);
        boxesAfter.push_back(textOf(control(dialog, C::txtOldPassword)) + textOf(control(dialog, C::txtNewPassword)) +
                             textOf(control(dialog, C::txtConfirmNewPassword)));
    };
    bool applyTouched = true;
    run([&](DialogDriver& driver, HWND dialog) {
        showPage(dialog, 3);
        attempt(driver, dialog, "wrong", "", "");
        // An empty confirmation is expected to give "Incorrect new password", not the mismatch
        // message.
        attempt(driver, dialog, "tulip", "rose", "");
        // The case differs, so this counts as a mismatch.
        attempt(driver, dialog, "tulip", "rose", "Rose");
        attempt(driver, dialog, "tulip", "rose", "rose");
        // Within the same opening, the new password is the old one now.
        attempt(driver, dialog, "tulip", "lily", "lily");
        attempt(driver, dialog, "rose", "lily", "lily");
        // From here on the save callback refuses, so "daisy" is never stored.
        failSave_ = true;
        attempt(driver, dialog, "lily", "daisy", "daisy");
        // The password changes, saved or not, are expected to leave Apply disabled.
        applyTouched = enabled(dialog, C::cmdApply);
        DialogDriver::click(control(dialog, C::cmdCancel));
    });
    EXPECT_EQ(messages, (std::vector<std::string>{"Incorrect password", "Incorrect new password",
                                                  "New password and Confirm new password is not equal",
                                                  "Password changed", "Incorrect password", "Password changed",
                                                  std::string(kPasswordChangeNotSaved)}));
    for (const std::string& left : boxesAfter) EXPECT_EQ(left, "");
    EXPECT_EQ(saved_, (std::vector<std::string>{"rose", "lily"}));
    EXPECT_EQ(password_.current, "lily") << "a failed save changes nothing";
    EXPECT_FALSE(applyTouched);
}

// Text put on the clipboard and pasted into an edit box, as Ctrl+V does.
void paste(HWND edit, const std::string& text) {
    // Opened with no owner window, on the driver thread; the paste itself then runs on the UI
    // thread through WM_PASTE.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    ASSERT_NE(memory, nullptr);
    // The size + 1 copies the terminator, which CF_TEXT needs.
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    // Once SetClipboardData succeeds, the clipboard owns the memory, so it is not freed here.
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
    SendMessageA(edit, WM_PASTE, 0, 0);
}

TEST_F(FrmSettingsTest, APasswordLongerThanTheCoverTakesIsNeverSet) {
    // 300 characters, more than each box takes; the test expects each box to keep
    // kMaxPasswordLength of them.
    const std::string pasted(300, 'p');
    const std::string coverTakes(kMaxPasswordLength, 'p');
    std::vector<std::string> messages;
    std::vector<std::size_t> lengths;
    run([&](DialogDriver& driver, HWND dialog) {
        showPage(dialog, 3);
        // A paste is cut where the cover's box would cut it, in all three boxes.
        for (C box : {C::txtOldPassword, C::txtNewPassword, C::txtConfirmNewPassword}) {
            paste(control(dialog, box), pasted);
            lengths.push_back(textOf(control(dialog, box)).size());
        }
        // With the old password right and both cut copies equal, the first press is expected to
        // give "Password changed".
        SetWindowTextA(control(dialog, C::txtOldPassword), "tulip");
        DialogDriver::click(control(dialog, C::cmdSetPassword));
        messages.push_back(driver.readAndClose(dialog).text);
        // Text put into the boxes by another program passes no limit: it is refused.
        SetWindowTextA(control(dialog, C::txtOldPassword), coverTakes.c_str());
        SetWindowTextA(control(dialog, C::txtNewPassword), pasted.c_str());
        SetWindowTextA(control(dialog, C::txtConfirmNewPassword), pasted.c_str());
        DialogDriver::click(control(dialog, C::cmdSetPassword));
        messages.push_back(driver.readAndClose(dialog).text);
        DialogDriver::click(control(dialog, C::cmdCancel));
    });
    EXPECT_EQ(lengths, (std::vector<std::size_t>{kMaxPasswordLength, kMaxPasswordLength, kMaxPasswordLength}));
    EXPECT_EQ(messages, (std::vector<std::string>{"Password changed", std::string(kNewPasswordTooLong)}));
    EXPECT_EQ(saved_, std::vector<std::string>{coverTakes}) << "only what the cover's box can take back";
    EXPECT_EQ(password_.current, coverTakes);
}

TEST_F(FrmSettingsTest, ThePhonePagesStatusButtonOpensThePhoneStatusWindow) {
    bool opened = false;
    run([&](DialogDriver&, HWND dialog) {
        showPage(dialog, 0);
        DialogDriver::click(control(dialog, C::cmdPhoneStatus));
        // The callback runs on the UI thread, so the driver polls the counter.
        opened = waitUntil([&] { return statusOpenings_ == 1; });
        DialogDriver::click(control(dialog, C::cmdCancel));
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(statusOpenings_, 1);
}

TEST_F(FrmSettingsTest, AddAndRemovePhonesTellsSearchesAndCounts) {
    current_.ActionLock = "stored.cmd";
    std::string message, count, typedAfter;
    run([&](DialogDriver& driver, HWND dialog) {
        showPage(dialog, 2);
        // The x is expected before the existing text, giving "xstored.cmd".
        DialogDriver::type(control(dialog, C::txtLock), "x");
        showPage(dialog, 0);
        DialogDriver::click(control(dialog, C::cmdSearch));
        message = driver.readAndClose(dialog).text;
        // Makes sure the dialog handled everything posted up to now before the count and the box
        // are read.
        DialogDriver::settle(control(dialog, C::txtOldPassword));
        count = textOf(control(dialog, C::Label30));
        typedAfter = textOf(control(dialog, C::txtLock));
        DialogDriver::click(control(dialog, C::cmdCancel));
    });
    EXPECT_EQ(message, "Please put the phone in discoverable mode...");
    EXPECT_EQ(searches_, 1);
    EXPECT_EQ(count, "1 phone selected");
    EXPECT_EQ(typedAfter, "xstored.cmd") << "the edits survive the search";
    // The next opening from the tray shows the settings in use again.
    run([&](DialogDriver&, HWND dialog) {
        typedAfter = textOf(control(dialog, C::txtLock));
        count = textOf(control(dialog, C::Label30));
        DialogDriver::click(control(dialog, C::cmdCancel));
    });
    EXPECT_EQ(typedAfter, "stored.cmd");
    EXPECT_EQ(count, "1 phone selected");
}

TEST_F(FrmSettingsTest, HelpWebAndLogButtons) {
    run([&](DialogDriver& driver, HWND dialog) {
        // Sent, not posted, so each command is handled before the next. The four help buttons give
        // the four paths in this order; the log buttons touch the two counters.
        for (C button : {C::cmdHelp, C::Command3, C::Command2, C::cmdResetLog, C::cmdLog, C::cmdOptHelp}) {
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id(button), BN_CLICKED),
                         reinterpret_cast<LPARAM>(control(dialog, button)));
        }
        DialogDriver::click(control(dialog, C::cmdCancel));
    });
    // Built from the program folder passed into state_.
    const std::string chm = "C:\\Program Files\\Fernshade\\doc\\Help_Fernshade.chm";
    EXPECT_EQ(help_.paths, (std::vector<std::string>{chm, chm + "::/index.htm", chm + "::/support.htm",
                                                     chm + "::/settings_withphone.htm"}));
    EXPECT_EQ(logClears_, 1);
    EXPECT_EQ(logOpens_, 1);
}

TEST_F(FrmSettingsTest, AFailedSaveIsToldOnceAndTheWindowStays) {
    // With the folder gone, the save on OK is expected to fail.
    fs::remove_all(root_);  // nowhere to write
    std::vector<std::string> seen;
    bool stillShown = false, applyEnabled = false;
    std::string typed;
    run([&](DialogDriver& driver, HWND dialog) {
        showPage(dialog, 2);
        DialogDriver::type(control(dialog, C::txtLock), "lock.cmd");
        DialogDriver::click(control(dialog, C::cmdOK));
        MessageBoxSeen box = driver.readAndClose(dialog);
        seen.push_back(box.text);
        stillShown = IsWindowVisible(dialog) != FALSE;
        applyEnabled = enabled(dialog, C::cmdApply);
        typed = textOf(control(dialog, C::txtLock));
        // No second box follows.
        DialogDriver::settle(control(dialog, C::txtUnlock));
        // A short wait: a second box would come right after the first.
        seen.push_back(driver.waitForMessageBox(dialog, 500) ? "another box" : "");
        DialogDriver::click(control(dialog, C::cmdCancel));
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].find("could not be saved"), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find("settings.txt"), std::string::npos) << seen[0];
    EXPECT_EQ(seen[1], "");
    EXPECT_TRUE(stillShown);
    EXPECT_TRUE(applyEnabled);
    EXPECT_EQ(typed, "lock.cmd");
    // Counted by the fixture's close callback, which the failed OK must not reach.
    EXPECT_EQ(closes_, 1) << "only Cancel closed it";
}

// The runs at other resolutions say which one they ask for; without the
// screen really at it, their checks would prove nothing.
TEST(EveryWordFits, OnAScreenOfTheAskedResolution) {
    char asked[16] = {};
    // Skipped when the variable is unset or empty; the loaded buffer holds up to 15 characters.
    if (!GetEnvironmentVariableA("FERNSHADE_TEST_DPI", asked, sizeof asked)) GTEST_SKIP() << "no resolution asked";
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // atoi gives 0 for text that is not a number, which then fails against the real dpi.
    EXPECT_EQ(dpi, std::atoi(asked));
}

}  // namespace
}  // namespace fernshade::testing
