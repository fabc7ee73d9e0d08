// The window toolkit's kept dialog: hidden and shown again with its state,
// destroyed by the close box, pages of a tab control, the keyboard, and the
// controls the settings and phone search dialogs are made of.
#include "ui/win32/persistent_dialog.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include "dialog_driver.h"

namespace fernshade::testing {
namespace {

// Control ids the tests look up with GetDlgItem. The tab control is made with id 5 in onCreate,
// and the tests use that literal 5 instead of an enum value.
enum Id : int { chBox = 10, cmbList = 11, slPosition = 20, opFirst = 21, opSecond = 22, txtNever = 23 };

class SampleForm final : public win32::PersistentDialog {
public:
    // The control rectangles below stay within these two numbers: the tab control ends at
    // 60+3880=3940 across, and the buttons end at 2520+375=2895 down.
    SampleForm() { configure(win32::DialogBorder::FixedDialog, true, 4000, 3000); }

    // Written only by the overrides below. The tests use them to tell a hide from a destroy: loads
    // stays 1 across a hide and a new showing, while unloads rises when the close box is used.
    int loads = 0;
    int activations = 0;
    int unloads = 0;
    int sliderEvents = 0;
    int pageEvents = 0;
    std::vector<int> commands;

    using Dialog::checkValue;
    using Dialog::selectedPage;
    using Dialog::setCheckValue;
    using Dialog::setSliderPosition;
    using Dialog::sliderPosition;
    using Dialog::selectOption;
    using Dialog::optionSelected;

private:
    // Controls added after beginPage(n) belong to page n until the next beginPage or endPage. The
    // two buttons after endPage belong to no page, and the tests find them visible whichever page
    // is selected.
    void onCreate() override {
        addTabControl(std::vector<std::string>{"One", "Two"}, {60, 60, 3880, 2300}, 5);
        beginPage(0);
        addCheckBox({240, 480, 240, 255}, chBox);
        // The tests check only the entry count, 3, and that the combo has the editable drop-down
        // style.
        addComboBox({240, 960, 1200, 315}, cmbList, {" 1", " 2", " 3"});
        beginPage(1);
        // The slider reads back with minimum 0, maximum 10, line size 1 and page size 5.
        addSlider({240, 480, 2400, 420}, slPosition, 0, 10, 1, 5);
        // The first option button starts selected; the second does not.
        addOptionButton({240, 1080, 240, 255}, opFirst, true);
        addOptionButton({240, 1440, 240, 255}, opSecond, false);
        // The hidden flag is set around this one edit box, so it stays invisible even while page 1
        // is shown. It is switched off before endPage, so the later controls are created as usual.
        setCreatingHidden(true);
        addEditBox({240, 1800, 1200, 285}, txtNever);
        setCreatingHidden(false);
        endPage();
        addButton("OK", {1560, 2520, 1095, 375}, IDOK, true);
        addButton("Cancel", {2760, 2520, 1095, 375}, IDCANCEL);
    }
    // Runs once per creation. After a hide and a new showing it does not run, so the page the user
    // left stays selected; after the close box destroys the window, the next load selects page 1
    // again.
    void onLoad() override {
        ++loads;
        selectPage(1);
    }
    void onActivate() override { ++activations; }
    void onUnload() override { ++unloads; }
    void onSliderMoved(int) override { ++sliderEvents; }
    void onPageSelected(int) override { ++pageEvents; }
    // Only clicks are recorded. Escape and Enter also arrive here, as IDCANCEL and IDOK. Hiding on
    // those two keeps the window and its control values for the next showing.
    void onCommand(int id, int notification) override {
        if (notification != BN_CLICKED) return;
        commands.push_back(id);
        if (id == IDOK || id == IDCANCEL) hide();
    }
};

HWND owner() { return testOwner(); }

// IsWindowVisible is also false when the dialog itself is hidden, so the dialog must be shown
// before this can report true.
bool visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

TEST(PersistentDialog, CancelHidesAndEverythingIsThereAtTheNextShowing) {
    SampleForm form;
    ASSERT_TRUE(form.create(owner()));
    HWND created = form.hwnd();
    EXPECT_FALSE(IsWindowVisible(created));
    EXPECT_EQ(form.loads, 1);
    bool ownerDisabledWhileShown = false;
    // showModal blocks until the dialog goes away. When no dialog appears, the driver returns
    // early and the expectations below fail instead.
    withDriver([&] { form.showModal(owner()); },
               [&](DialogDriver& driver) {
                   HWND dialog = driver.waitForDialog();
                   if (!dialog) return;
                   ownerDisabledWhileShown = !IsWindowEnabled(owner());
                   // The first page: a greyed box checks, the next click clears.
                   SendMessageA(GetDlgItem(dialog, 5), TCM_SETCURSEL, 0, 0);
                   // TCM_SETCURSEL does not send TCN_SELCHANGE itself, so the notification the
                   // dialog reacts to is sent by hand.
                   NMHDR change{GetDlgItem(dialog, 5), 5, static_cast<UINT>(TCN_SELCHANGE)};
                   SendMessageA(dialog, WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&change));
                   DialogDriver::click(GetDlgItem(dialog, chBox));
                   DialogDriver::settle(GetDlgItem(dialog, txtNever));
                   // Escape is Cancel.
                   PostMessageA(GetDlgItem(dialog, chBox), WM_KEYDOWN, VK_ESCAPE, 1);
                   DialogDriver::waitGone(dialog);
               });
    EXPECT_TRUE(ownerDisabledWhileShown);
    EXPECT_TRUE(IsWindowEnabled(owner()));
    // The same handle after the showing ends proves the window was hidden, not destroyed and
    // created again.
    ASSERT_EQ(form.hwnd(), created) << "hidden, not destroyed";
    EXPECT_EQ(form.commands, (std::vector<int>{chBox, IDCANCEL}));
    EXPECT_EQ(form.checkValue(chBox), BST_CHECKED);
    // Page 0 is still selected because onLoad, which selects page 1, does not run when the window
    // is only hidden.
    EXPECT_EQ(form.selectedPage(), 0);
    EXPECT_EQ(form.activations, 1);

    // Shown again: the same window, its page and its box as they were.
    withDriver([&] { form.showModal(owner()); },
               [&](DialogDriver& driver) {
                   HWND dialog = driver.waitForDialog();
                   if (!dialog) return;
                   // Enter is OK wherever the focus is (here on the first control of the page).
                   PostMessageA(GetDlgItem(dialog, chBox), WM_KEYDOWN, VK_RETURN, 1);
                   DialogDriver::waitGone(dialog);
               });
    EXPECT_EQ(form.hwnd(), created);
    EXPECT_EQ(form.loads, 1);
    EXPECT_EQ(form.activations, 2);
    EXPECT_EQ(form.commands.back(), IDOK);
    EXPECT_EQ(form.checkValue(chBox), BST_CHECKED);
}

// The form is not created beforehand, so showModal creates and loads it here.
TEST(PersistentDialog, CloseBoxDestroysAndTheNextShowingLoadsAgain) {
    SampleForm form;
    withDriver([&] { form.showModal(owner()); },
               [&](DialogDriver& driver) {
                   HWND dialog = driver.waitForDialog();
                   if (!dialog) return;
                   PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                   DialogDriver::waitGone(dialog);
               });
    EXPECT_FALSE(form.exists());
    EXPECT_EQ(form.unloads, 1);
    EXPECT_TRUE(IsWindowEnabled(owner()));
    EXPECT_TRUE(form.commands.empty()) << "the close box is not Cancel";

    int pageShown = -1;
    withDriver([&] { form.showModal(owner()); },
               [&](DialogDriver& driver) {
                   HWND dialog = driver.waitForDialog();
                   if (!dialog) return;
                   pageShown = static_cast<int>(SendMessageA(GetDlgItem(dialog, 5), TCM_GETCURSEL, 0, 0));
                   DialogDriver::click(GetDlgItem(dialog, IDCANCEL));
                   DialogDriver::waitGone(dialog);
               });
    EXPECT_EQ(form.loads, 2);
    // A fresh load after the destroy selects page 1 again, and the tab control reports it.
    EXPECT_EQ(pageShown, 1);
}

TEST(PersistentDialog, PagesShowOnlyTheirOwnControlsAndHiddenOnesNever) {
    SampleForm form;
    ASSERT_TRUE(form.create(owner()));
    HWND dialog = form.hwnd();
    // SW_SHOWNA shows the dialog without activating it, so that visible() can look at the
    // individual controls.
    ShowWindow(dialog, SW_SHOWNA);
    EXPECT_TRUE(visible(dialog, slPosition));
    EXPECT_TRUE(visible(dialog, opFirst));
    EXPECT_FALSE(visible(dialog, txtNever));
    EXPECT_FALSE(visible(dialog, chBox));
    EXPECT_TRUE(visible(dialog, IDOK));

    SendMessageA(GetDlgItem(dialog, 5), TCM_SETCURSEL, 0, 0);
    NMHDR change{GetDlgItem(dialog, 5), 5, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(dialog, WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(form.pageEvents, 1);
    EXPECT_TRUE(visible(dialog, chBox));
    EXPECT_TRUE(visible(dialog, cmbList));
    EXPECT_FALSE(visible(dialog, slPosition));
    EXPECT_FALSE(visible(dialog, txtNever));
    EXPECT_TRUE(visible(dialog, IDOK));
    // The form is hidden so that it is not left visible when the test ends.
    form.hide();
}

TEST(PersistentDialog, ControlsSetFromCodeRaiseNoEventsAndCheckBoxesOnlyToggle) {
    SampleForm form;
    ASSERT_TRUE(form.create(owner()));
    HWND dialog = form.hwnd();

    // Slider: 0-10, small step 1, large step 5; code sets without an event.
    HWND slider = GetDlgItem(dialog, slPosition);
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 10);
    EXPECT_EQ(SendMessageA(slider, TBM_GETLINESIZE, 0, 0), 1);
    EXPECT_EQ(SendMessageA(slider, TBM_GETPAGESIZE, 0, 0), 5);
    form.setSliderPosition(slPosition, 7);
    EXPECT_EQ(form.sliderPosition(slPosition), 7);
    EXPECT_EQ(form.sliderEvents, 0);
    // A move reported by the slider counts once, a report of the same place not.
    SendMessageA(slider, TBM_SETPOS, TRUE, 8);
    SendMessageA(dialog, WM_HSCROLL, TB_LINEDOWN, reinterpret_cast<LPARAM>(slider));
    SendMessageA(dialog, WM_HSCROLL, TB_ENDTRACK, reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(form.sliderEvents, 1);

    // Options: selecting one clears the other.
    form.selectOption(opSecond);
    form.selectOption(opFirst);
    EXPECT_TRUE(form.optionSelected(opFirst));
    EXPECT_FALSE(form.optionSelected(opSecond));

    // Check box: greyed is set from code; clicks go to checked, then clear.
    form.setCheckValue(chBox, win32::Greyed);
    EXPECT_EQ(form.checkValue(chBox), BST_INDETERMINATE);
    SendMessageA(GetDlgItem(dialog, chBox), BM_CLICK, 0, 0);
    EXPECT_EQ(form.checkValue(chBox), BST_CHECKED);
    SendMessageA(GetDlgItem(dialog, chBox), BM_CLICK, 0, 0);
    EXPECT_EQ(form.checkValue(chBox), BST_UNCHECKED);

    // The drop-down list is editable and holds its entries.
    HWND list = GetDlgItem(dialog, cmbList);
    EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 3);
    // The low two style bits hold the combo type: 1 simple, 2 drop-down, 3 drop-down list.
    EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & 3, CBS_DROPDOWN);
}

// The window is destroyed when the C++ object goes out of scope, with no hide or close box.
TEST(PersistentDialog, DestroyedWithItsOwnerObject) {
    HWND window = nullptr;
    {
        SampleForm form;
        ASSERT_TRUE(form.create(owner()));
        window = form.hwnd();
    }
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace fernshade::testing
