// frmInquiry under Wine: the window as the user meets it, over the real
// discovery chain (simulated radio, the Bluetooth layer's worker thread, the
// window dispatcher, presence polling), driven from a second thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bluetooth/presence_polling.h"
#include "bluetooth/simulated_radio.h"
#include "bluetooth/simworld.h"
#include "bluetooth/win32/window_dispatcher.h"
#include "phones/inquiry_dialog.h"
#include "phones/win32/frm_inquiry.h"
#include "tests/unit/temp_folder.h"
#include "tests/win32/dialogs/dialog_driver.h"
#include "tests/win32/dialogs/text_fit_check.h"

namespace fernshade {
namespace {

using testing::childByCaption;
using testing::childOfClass;
using testing::DialogDriver;
using testing::textOf;
using testing::waitUntil;

// kAnna and kCarl must match the device lines in the world texts byte for byte, because the found
// list's address column is compared against them.
constexpr char kAnna[] = "00:1A:7D:DA:71:13";
constexpr char kCarl[] = "00:1A:7D:DA:71:15";

// Drops every message handed to it, so nothing the presence polling reports reaches the screen
// during the tests.
class NoMessages final : public MessagePort {
public:
    void showMessage(const std::string&) override {}
};

int rowCount(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

// The row goes in wParam and the column in iSubItem; the list view copies at most cchTextMax
// characters into the 256-character buffer, so a longer text would come back cut short.
std::string cell(HWND list, int row, int column) {
    char text[256] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

// stateMask names the bits that state changes, so only the selected and focused bits are set and
// the row's other state bits stay as they were.
void selectRow(HWND list, int row) {
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

std::string columnCaption(HWND list, int column) {
    char text[64] = {};
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT;
    col.pszText = text;
    col.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col));
    return text;
}

// Members are built in declaration order, so each one comes after those it takes: the world
// reader, the radio on it, the dispatcher, discovery and sender over those, then polling, the
// model and its window. The driver takes the id of the test thread, which is the thread that later
// calls frmInquiry.show.
class FrmInquiryTest : public ::testing::Test {
protected:
    FrmInquiryTest() {
        // The second device gives neither class nor name ("-"); the first test expects it to show
        // as "Unknown Name " and "MISCELLANEOUS". The first device's name holds an apostrophe and
        // a comma.
        writeWorld("radio 1\ndiscover 200\n"
                   "device 00:1A:7D:DA:71:13 0x5A020C Anna's phone, work\n"
                   "device 00:1A:7D:DA:71:15 - -\n");
        // Bert is written to the file in binary so its CRLF stays as written. He is also added to
        // the collection so that file and model agree at the start, with one chosen row named
        // Bert.
        std::ofstream(favoritesFile, std::ios::binary) << "00:1A:7D:DA:71:14,PHONE,Bert\r\n";
        clsFavorite bert;
        bert.sFavoriteAddress = "00:1A:7D:DA:71:14";
        bert.sFavoriteName = "Bert";
        bert.sCOD = "PHONE";
        favorites.add(bert);
        polling.setBluetoothStack("Microsoft");
        polling.setInquiryDialog(&model);
        owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    }
    // Members are destroyed in reverse order, so model goes before polling; unlinking it first
    // leaves polling with no pointer to a destroyed model.
    ~FrmInquiryTest() override {
        polling.setInquiryDialog(nullptr);
        DestroyWindow(owner);
    }

    // Writing to world.new and renaming onto world.txt means a reader never finds world.txt half
    // written; std::filesystem::rename replaces the existing file.
    void writeWorld(const std::string& text) {
        const auto scratch = folder / "world.new";
        std::ofstream(scratch, std::ios::binary) << text;
        std::filesystem::rename(scratch, folder / "world.txt");
    }
    // Read in binary so line ends are compared exactly as stored.
    std::string fileText() const {
        std::ifstream in(favoritesFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // temp comes first because folder, favoritesFile and reader are initialised from it, and it is
    // destroyed after every member that uses its files.
    TempFolder temp{"frm-inquiry"};
    std::filesystem::path folder = temp.path();
    std::filesystem::path favoritesFile = temp.file("Favorites.log");
    SimWorldReader reader{folder / "world.txt"};
    SimulatedRadio radio{reader};
    win32::WindowDispatcher ui;
    wcl::BluetoothDiscovery discovery{radio, ui};
    wcl::ProximitySender sender{radio, ui};
    wcl::Host host;
    FavoriteAddressList addresses;
    NoMessages messages;
    PresencePolling polling{sender, discovery, host, addresses, messages};
    FavoriteCollection favorites;
    PollingInquiry services{polling};
    InquiryDialog model{favorites, favoritesFile, services};
    win32::FrmInquiry frmInquiry{model};
    HWND owner = nullptr;
    DialogDriver driver{GetCurrentThreadId()};
};

TEST_F(FrmInquiryTest, AFixedCentredWindowFindsDevicesAndChoosesOne) {
    std::atomic<bool> checked{false};
    // The user is played from a second thread because frmInquiry.show returns only once the modal
    // dialog closes; clicking OK at the end is what lets show return so join can finish.
    std::thread person([&] {
        HWND dialog = driver.waitForDialog();
        ASSERT_NE(dialog, nullptr);
        const LONG style = GetWindowLongA(dialog, GWL_STYLE);
        EXPECT_TRUE(style & WS_CAPTION);
        EXPECT_FALSE(style & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
        EXPECT_FALSE(IsWindowEnabled(owner)) << "the dialog is modal";
        RECT window{};
        GetWindowRect(dialog, &window);
        RECT work{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        // Edge sums are twice the centres, so a tolerance of 2 allows one pixel. For example, a
        // work area of 0..1024 and a window of 312..712 both sum to 1024, a difference of 0.
        EXPECT_LE(std::abs((window.left + window.right) - (work.left + work.right)), 2);
        EXPECT_LE(std::abs((window.top + window.bottom) - (work.top + work.bottom)), 2);

        HWND found = childOfClass(dialog, WC_LISTVIEWA, 0);
        HWND chosen = childOfClass(dialog, WC_LISTVIEWA, 1);
        ASSERT_TRUE(found && chosen);
        for (HWND list : {found, chosen}) {
            EXPECT_TRUE(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT);
            EXPECT_EQ(columnCaption(list, 0), "Address");
            EXPECT_EQ(columnCaption(list, 1), "Name");
            EXPECT_EQ(columnCaption(list, 2), "Class");
            // An address and a name are shown whole.
            const auto addressWidth =
                SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>("00:1A:7D:DA:71:13"));
            // Widths are measured with the list's own font through LVM_GETSTRINGWIDTHA, and the
            // column must be strictly wider than the text.
            EXPECT_GT(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), addressWidth);
            const auto nameWidth = SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>("Unknown Name "));
            EXPECT_GT(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), nameWidth);
            RECT client{};
            GetClientRect(list, &client);
            int total = 0;
            std::string widths;
            for (int c = 0; c < 3; ++c) {
                const int width = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, c, 0));
                total += width;
                widths += std::to_string(width) + " ";
            }
            // If the three columns together are no wider than the client area, no horizontal
            // scrollbar appears while all rows fit.
            EXPECT_LE(total, client.right) << "no horizontal scrolling while all rows fit; columns " << widths;
        }
        EXPECT_EQ(driver.focus(), found) << "the found list takes the keyboard";
        EXPECT_EQ(rowCount(chosen), 1);
        EXPECT_EQ(cell(chosen, 0, 1), "Bert");

        HWND add = childByCaption(dialog, "Button", "Add");
        HWND ok = childByCaption(dialog, "Button", "OK");
        HWND apply = childByCaption(dialog, "Button", "Apply");
        ASSERT_TRUE(add && ok && apply);
        EXPECT_FALSE(IsWindowEnabled(add));
        EXPECT_TRUE(IsWindowEnabled(ok));
        // Results arrive from discovery through the dispatcher, so this polls until both rows are
        // listed and Add has been enabled, instead of checking once.
        EXPECT_TRUE(waitUntil([&] { return rowCount(found) == 2 && IsWindowEnabled(add); }));
        EXPECT_EQ(cell(found, 0, 0), kAnna);
        EXPECT_EQ(cell(found, 0, 1), "Anna's phone, work");
        EXPECT_EQ(cell(found, 0, 2), "PHONE");
        EXPECT_EQ(cell(found, 1, 1), "Unknown Name ");
        EXPECT_EQ(cell(found, 1, 2), "MISCELLANEOUS");

        // Anna's row must be selected before Add is clicked; the chosen list then grows to two
        // rows and Apply turns on.
        selectRow(found, 0);
        DialogDriver::click(add);
        EXPECT_TRUE(waitUntil([&] { return rowCount(chosen) == 2; }));
        EXPECT_EQ(cell(chosen, 1, 0), kAnna);
        EXPECT_TRUE(IsWindowEnabled(apply));
        checked = true;
        DialogDriver::click(ok);
    });
    frmInquiry.show(owner);
    person.join();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(IsWindowEnabled(owner));
    ASSERT_TRUE(IsWindow(frmInquiry.hwnd())) << "hidden, not destroyed";
    EXPECT_FALSE(IsWindowVisible(frmInquiry.hwnd()));
    // OK keeps Bert's line and appends Anna's, with the comma in her name written as it is.
    EXPECT_EQ(fileText(), "00:1A:7D:DA:71:14,PHONE,Bert\r\n\r00:1A:7D:DA:71:13,PHONE,Anna's phone, work\r\n");
}

TEST_F(FrmInquiryTest, AFailedDiscoveryEndsTheSearchAndTheNextVisitStartsAgain) {
    // This replaces the constructor's world before show is called, so the search the dialog starts
    // meets the failure.
    writeWorld("radio 1\ndiscover 100\nfail discover\n");
    std::thread person([&] {
        HWND dialog = driver.waitForDialog();
        ASSERT_NE(dialog, nullptr);
        HWND inquiry = childByCaption(dialog, "Button", "Inquiry...");
        ASSERT_NE(inquiry, nullptr);
        EXPECT_TRUE(waitUntil([&] { return childByCaption(dialog, "Static", kInquiryFailedText) != nullptr; }));
        EXPECT_TRUE(IsWindowEnabled(inquiry));
        DialogDriver::click(childByCaption(dialog, "Button", "Cancel"));
    });
    frmInquiry.show(owner);
    person.join();
    EXPECT_FALSE(IsWindowVisible(frmInquiry.hwnd()));
    // The handle is kept so the second visit can check that the same window is shown again.
    HWND kept = frmInquiry.hwnd();

    writeWorld("radio 1\ndiscover 100\ndevice 00:1A:7D:DA:71:15 0x200404 Carl\n");
    std::thread again([&] {
        HWND dialog = driver.waitForDialog();
        ASSERT_EQ(dialog, kept) << "the same window comes back";
        EXPECT_TRUE(waitUntil([&] { return childByCaption(dialog, "Static", kInquiryDoneText) != nullptr; }));
        HWND found = childOfClass(dialog, WC_LISTVIEWA, 0);
        EXPECT_EQ(rowCount(found), 1);
        EXPECT_EQ(cell(found, 0, 0), kCarl);
        EXPECT_EQ(cell(found, 0, 2), "AUDIO");
        DialogDriver::click(childByCaption(dialog, "Button", "Cancel"));
    });
    frmInquiry.show(owner);
    again.join();
    // Both visits end with Cancel, so the file still holds only Bert's line.
    EXPECT_EQ(fileText(), "00:1A:7D:DA:71:14,PHONE,Bert\r\n");
}

TEST_F(FrmInquiryTest, EveryWordFits) {
    // The list starts non-empty, so if no dialog appears and the thread returns early, the final
    // check fails instead of passing on an empty list.
    std::vector<std::string> problems{"(not shown)"};
    std::thread person([&] {
        HWND dialog = driver.waitForDialog();
        if (!dialog) return;
        // With the status of a finished search and a found phone in the list.
        waitUntil([&] { return childByCaption(dialog, "Static", kInquiryDoneText) != nullptr; });
        problems = fernshade::testing::textFitProblems(dialog);
        fernshade::testing::saveScreenshot(dialog, "phone-search");
        DialogDriver::click(childByCaption(dialog, "Button", "Cancel"));
    });
    frmInquiry.show(owner);
    person.join();
    EXPECT_EQ(problems, std::vector<std::string>{});
}

}  // namespace
}  // namespace fernshade
