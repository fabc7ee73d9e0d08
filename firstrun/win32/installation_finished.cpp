/*
 * Builds the last first-run window from a layout table and runs it modally. The help box's state
 * is copied at each click on it. The Done button opens the help file if the box was ticked, then
 * closes the window.
 */
#include "firstrun/win32/installation_finished.h"

#include "ui/win32/modal_dialog.h"

namespace fernshade::win32 {

namespace {

// Only these ids receive commands; the rows with -1 need none.
enum ControlId : int { lbEx = 1001, chReadMe = 1002, cmdFinished = 1003 };

constexpr TwipRect kTab{120, 120, 6135, 3975};
constexpr TwipRect kFrame1 = within(kTab, {240, 480, 5655, 3255});
constexpr LayoutRow kLayout[] = {
    {ControlKind::Tabs, -1, "Installation finished", kTab},
    {ControlKind::Frame, -1, kMessageTitle, kFrame1},
    {ControlKind::Padlock, -1, "", within(kFrame1, {120, 360})},
    // Its box reaches down over the check box and its label.
    {ControlKind::BackgroundText, lbEx, kInstallationFinishedText, within(kFrame1, {840, 360, 4575, 2655})},
    // Only the box; its caption is the label beside it.
    {ControlKind::CheckBox, chReadMe, "", within(kFrame1, {840, 2640, 240, 255})},
    {ControlKind::Label, -1, "Launch Help file!", within(kFrame1, {1200, 2640})},
    {ControlKind::DefaultButton, cmdFinished, "Done", {5400, 4200, 855, 375}},
};

class FrmEnd final : public ModalDialog {
public:
    FrmEnd(HWND owner, fs::path helpPath, HelpFileOpener& help)
        : owner_(owner), helpPath_(std::move(helpPath)), help_(help) {}

    void show() { runModal(owner_, DialogBorder::FixedSingle, 6420, 4650); }

private:
    void onCreate() override {
        addLayout(kLayout);
    }

    void onCommand(int id, int notification) override {
        if (notification != BN_CLICKED) return;
        if (id == chReadMe) {
            // Reread at each click, so the box's state when Done is pressed is what counts.
            launchHelp_ = SendMessageA(item(chReadMe), BM_GETCHECK, 0, 0) == BST_CHECKED;
        } else if (id == cmdFinished && !finished_) {
            finished_ = true;
            if (launchHelp_) help_.openHelp(owner_, helpPath_);
            endDialog();
        }
    }

    HWND owner_;
    fs::path helpPath_;
    HelpFileOpener& help_;
    bool launchHelp_ = false;
    bool finished_ = false;
};

}  // namespace

void showInstallationFinished(HWND owner, const fs::path& programFolder, HelpFileOpener& help) {
    FrmEnd window(owner, helpFilePath(programFolder), help);
    window.show();
}

void showInstallationFinished(HWND owner, const fs::path& programFolder) {
    // The one-argument form uses the HTML Help opener; the other form takes any HelpFileOpener.
    HtmlHelpOpener help;
    showInstallationFinished(owner, programFolder, help);
}

}  // namespace fernshade::win32
