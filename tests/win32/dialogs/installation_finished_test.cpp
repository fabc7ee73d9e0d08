/*
 * Drives the installation-finished dialog through a DialogDriver and checks what each run leaves
 * behind. In every test, withDriver gets two lambdas: one shows the dialog, and the other waits
 * for it, works its controls and closes it with Done. RecordingHelp records help requests instead
 * of opening anything, so the tests can check whether Done asked for help, and with which owner
 * and path. The tests cover: help opening only when the box ends ticked, a missing help file
 * staying silent, Done being the only way out, the 96 dpi layout and whether the text fits.
 */
#include "firstrun/win32/installation_finished.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_driver.h"
#include "text_fit_check.h"

namespace fernshade::testing {
namespace {

using win32::HelpFileOpener;
using win32::showInstallationFinished;

// One recorded openHelp request; the path is kept as a string so it compares directly with a
// literal.
struct HelpCall {
    HWND owner;
    std::string path;
};

// Appends every openHelp call to calls, in call order, so a test can count the requests and read
// their arguments.
class RecordingHelp final : public HelpFileOpener {
public:
    void openHelp(HWND owner, const fernshade::fs::path& path) override { calls.push_back({owner, path.string()}); }
    std::vector<HelpCall> calls;
};

// Finds the check box by its button type rather than by caption, because its caption is empty;
// returns the first match, or nullptr if there is none.
HWND checkBox(HWND dialog) {
    for (HWND child : childrenOf(dialog)) {
        // The style also carries non-type flags, so only the BS_TYPEMASK bits are compared.
        const LONG type = GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK;
        if (classOf(child) == "Button" && (type == BS_AUTOCHECKBOX || type == BS_3STATE)) {
            return child;
        }
    }
    return nullptr;
}

// Clicks the check box `clicks` times, then "Done".
bool finishAfterClicks(DialogDriver& driver, int clicks) {
    HWND dialog = driver.waitForDialog();
    if (!dialog) return false;
    HWND box = checkBox(dialog);
    for (int i = 0; i < clicks; ++i) {
        // Clicks are posted, so each click waits for the state to change before the next one is
        // sent; otherwise the number of toggles could differ from clicks.
        const LRESULT before = SendMessageA(box, BM_GETCHECK, 0, 0);
        DialogDriver::click(box);
        waitUntil([&] { return SendMessageA(box, BM_GETCHECK, 0, 0) != before; });
    }
    DialogDriver::click(childByCaption(dialog, "Button", "Done"));
    // Reports whether the dialog window went away after Done.
    return DialogDriver::waitGone(dialog);
}

TEST(InstallationFinished, DoneOpensTheHelpFileOnlyWhenTicked) {
    struct Case {
        int clicks;
        bool opens;
    };
    // A zero-sized hidden owner lets the test check that the help request carries the owner that
    // was passed in.
    HWND owner = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "owner", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                 nullptr);
    // The box starts unticked and each click toggles it, so 0 and 2 clicks leave it unticked and 1
    // and 3 leave it ticked; help should open only for odd counts.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.clicks);
        RecordingHelp help;
        bool closed = false;
        withDriver([&] { showInstallationFinished(owner, "C:\\Program Files\\Fernshade", help); },
                   [&](DialogDriver& driver) { closed = finishAfterClicks(driver, c.clicks); });
        EXPECT_TRUE(closed);
        if (c.opens) {
            ASSERT_EQ(help.calls.size(), 1u);
            EXPECT_EQ(help.calls[0].owner, owner);
            // The expected path is the install folder with "\doc\Help_Fernshade.chm" appended.
            EXPECT_EQ(help.calls[0].path, "C:\\Program Files\\Fernshade\\doc\\Help_Fernshade.chm");
        } else {
            EXPECT_TRUE(help.calls.empty());
        }
    }
    DestroyWindow(owner);
}

std::vector<HWND> visibleWindowsOfThisThread() {
    std::vector<HWND> visible;
    for (HWND window : topWindowsOf(GetCurrentThreadId())) {
        if (IsWindowVisible(window)) visible.push_back(window);
    }
    return visible;
}

TEST(InstallationFinished, AMissingHelpFileIsIgnoredQuietly) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // The process id in the folder name keeps test processes running at the same time from sharing
    // one folder.
    const std::string emptyFolder = std::string(temp) + "fernshade-no-help-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(emptyFolder.c_str(), nullptr);
    bool closed = false;
    // The real HTML Help path: no file, so no help window and no error box.
    withDriver([&] { showInstallationFinished(nullptr, emptyFolder); },
               [&](DialogDriver& driver) { closed = finishAfterClicks(driver, 1); });
    EXPECT_TRUE(closed);
    // No visible top-level window on this thread means neither a help window nor an error box
    // appeared.
    EXPECT_EQ(visibleWindowsOfThisThread(), std::vector<HWND>{});
    win32::HtmlHelpOpener help;
    // Calls the real opener directly, with the absent file and then with a plain folder, checking
    // that neither shows anything.
    help.openHelp(nullptr, emptyFolder + "\\doc\\Help_Fernshade.chm");
    help.openHelp(nullptr, emptyFolder);  // a folder is no help file either
    EXPECT_EQ(visibleWindowsOfThisThread(), std::vector<HWND>{});
    RemoveDirectoryA(emptyFolder.c_str());
}

TEST(InstallationFinished, DoneIsTheOnlyWayOut) {
    RecordingHelp help;
    bool settled = false;
    bool stillShown = false;
    bool closed = false;
    withDriver([&] { showInstallationFinished(nullptr, "C:\\x", help); },
               [&](DialogDriver& driver) {
                   HWND dialog = driver.waitForDialog();
                   if (!dialog) return;
                   HWND box = checkBox(dialog);
                   // Tries four dismissal routes in turn: Escape on the box, the system Close
                   // command, WM_CLOSE and IDCANCEL.
                   PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 1);
                   PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                   PostMessageA(dialog, WM_CLOSE, 0, 0);
                   PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                   // A posted click that shows: everything posted before it has been handled.
                   DialogDriver::click(box);
                   // Ticking and then unticking means the box ends unchecked, so Done below must
                   // request no help.
                   settled = waitUntil([&] { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; });
                   DialogDriver::click(box);
                   settled = settled &&
                             waitUntil([&] { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_UNCHECKED; });
                   // Once the clicks have settled, the dialog still existing and visible shows
                   // that none of the four routes closed it.
                   stillShown = IsWindow(dialog) && IsWindowVisible(dialog);
                   DialogDriver::click(childByCaption(dialog, "Button", "Done"));
                   closed = DialogDriver::waitGone(dialog);
               });
    EXPECT_TRUE(settled);
    EXPECT_TRUE(stillShown);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(help.calls.empty());
}

TEST(InstallationFinished, LaidOutAsDrawnWithItsText) {
    // The expected rectangles are device pixels, so they only hold at 96 dpi.
    if (!screenIs96Dpi()) GTEST_SKIP() << "the expected pixels are for 96 dpi";
    // Tab control at 8,8; its frame at 24,40; everything but "Done" inside the frame.
    const std::vector<ExpectedControl> expected = {
        {"tab control", byClass(WC_TABCONTROLA), {8, 8, 417, 273}, true},
        {"Frame1", byCaption("Button", "Bluetooth PC Fernshade!"), {24, 40, 401, 257}, true},
        {"picture", padlock(), {32, 64, 64, 96}, true},
        {"lbEx", byTextStart("Static", "To select"), {80, 64, 385, 241}, true},
        {"chReadMe", checkBox, {80, 216, 96, 233}, true},
        {"label", byCaption("Static", "Launch Help file!"), {104, 216, 0, 0}, false},
        {"cmdFinished", byCaption("Button", "Done"), {360, 280, 417, 305}, true},
    };
    RecordingHelp help;
    WindowFacts facts;
    std::string lbEx;
    // These sentinels make the checks fail if the dialog never appears and the driver lambda
    // returns early.
    std::string checkBoxCaption = "(not read)";
    LRESULT checkedAtStart = -1;
    withDriver([&] { showInstallationFinished(nullptr, "C:\\x", help); },
               [&](DialogDriver& driver) {
                   HWND dialog = driver.waitForDialog();
                   if (!dialog) return;
                   facts = inspect(dialog, expected);
                   lbEx = textOf(byTextStart("Static", "To select")(dialog));
                   checkBoxCaption = textOf(checkBox(dialog));
                   checkedAtStart = SendMessageA(checkBox(dialog), BM_GETCHECK, 0, 0);
                   DialogDriver::click(childByCaption(dialog, "Button", "Done"));
                   DialogDriver::waitGone(dialog);
               });
    EXPECT_EQ(lbEx,
              "To select the phone and configure Bluetooth PC Fernshade!, please right click on the yellow lock icon "
              "at the bottom right and choose settings.\r\n\r\nThe icon might appeare after this windows is "
              "closed.\r\n\r\n");
    EXPECT_EQ(checkBoxCaption, "");
    EXPECT_EQ(checkedAtStart, BST_UNCHECKED);
    EXPECT_EQ(facts.className, "#32770");
    EXPECT_EQ(facts.title, "Bluetooth PC Fernshade!");
    // The client area is 428 by 310 pixels.
    EXPECT_EQ(facts.client.right, 428);
    EXPECT_EQ(facts.client.bottom, 310);
    // The dialog's centre may be at most one pixel from the expected centre on either axis.
    EXPECT_LE(std::abs(facts.centreOffset.x), 1);
    EXPECT_LE(std::abs(facts.centreOffset.y), 1);
    // None of the system menu, minimize box, maximize box or sizing frame may be set, and with no
    // system menu there is no title-bar Close.
    EXPECT_EQ(facts.style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_EQ(facts.exStyle & WS_EX_APPWINDOW, 0);
    EXPECT_NE(facts.owner, nullptr);
    EXPECT_TRUE(facts.padlockShown);
    EXPECT_EQ(facts.layoutProblems, std::vector<std::string>{});
    EXPECT_EQ(facts.fontProblems, std::vector<std::string>{});
    EXPECT_EQ(facts.hitProblems, std::vector<std::string>{});
}

TEST(InstallationFinished, EveryWordFits) {
    RecordingHelp help;
    // Starts non-empty so that the test fails if the dialog never shows and no check runs.
    std::vector<std::string> problems{"(not shown)"};
    withDriver([&] { showInstallationFinished(nullptr, "C:\\x", help); },
               [&](DialogDriver& driver) {
                   HWND dialog = driver.waitForDialog();
                   if (!dialog) return;
                   problems = textFitProblems(dialog);
                   // Saves an image of the dialog before it is closed.
                   saveScreenshot(dialog, "installation-finished");
                   DialogDriver::click(childByCaption(dialog, "Button", "Done"));
                   DialogDriver::waitGone(dialog);
               });
    EXPECT_EQ(problems, std::vector<std::string>{});
}

}  // namespace
}  // namespace fernshade::testing
