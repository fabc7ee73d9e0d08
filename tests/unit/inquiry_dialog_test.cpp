/*
 * Tests deviceClassName and the InquiryDialog model, which keeps the chosen and found device rows,
 * button states, status text, progress bar and timer of a device search dialog. The fixture writes
 * a favorites file of two phones, parses it into a FavoriteCollection and builds the dialog over
 * that collection, the file path, a FakeInquiry that counts discovery requests and a RecordingView
 * that keeps messages and hides. Tests drive the dialog as its window would: activate, a timer
 * tick that issues the request, addInquiryDevice then inquiryDone or inquiryFailed from the
 * discovery, another tick that finishes, then button clicks. Changes reach the file only on Apply
 * or OK.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "phones/device_class.h"
#include "phones/favorites_store.h"
#include "phones/inquiry_dialog.h"
#include "tests/unit/temp_folder.h"

namespace fernshade {
namespace {

// Only bits 8 to 12 of the class of device count: 0x020C and 0x5A020C both have major class 2,
// PHONE; 0x2104 gives 0x21 masked to 1, COMPUTER; -1 has all five bits set, 0x1F, UNKNOWN;
// INT32_MIN has them all clear, MISCELLANEOUS; major class 7 has no name and shows as UNKNOWN.
TEST(DeviceClassName, NamesTheMajorClassOnly) {
    struct Case {
        std::int32_t cod;
        const char* name;
    };
    for (const Case c : {Case{0x020C, "PHONE"}, Case{0x0404, "AUDIO"}, Case{0x2104, "COMPUTER"},
                         Case{0x1F00, "UNKNOWN"}, Case{0, "MISCELLANEOUS"}, Case{0x00FF, "MISCELLANEOUS"},
                         Case{0x0100, "COMPUTER"}, Case{0x0300, "LAN ACCESS"}, Case{0x0500, "PERIPHERAL"},
                         Case{0x0600, "IMAGING"}, Case{0x0700, "UNKNOWN"}, Case{0x5A020C, "PHONE"},
                         Case{-1, "UNKNOWN"}, Case{INT32_MIN, "MISCELLANEOUS"}}) {
        // The class is printed in hex on failure so its bits can be read off.
        EXPECT_STREQ(deviceClassName(c.cod), c.name) << std::hex << c.cod;
    }
}

// Each doInquiry call is one discovery request; accept decides whether the request is taken.
class FakeInquiry final : public InquiryServices {
public:
    bool doInquiry() override {
        ++requests;
        return accept;
    }
    int requests = 0;
    bool accept = true;
};

// The view's effects that the model does not keep itself.
class RecordingView final : public InquiryView {
public:
    // The dialog's own getters are checked instead, so these calls are dropped.
    void setStatus(const std::string&) override {}
    void setProgress(std::int32_t) override {}
    void clearRows(InquiryList) override {}
    void addRow(InquiryList, const DeviceRow&) override {}
    void enableButton(InquiryButton, bool) override {}
    void setTimer(bool) override {}
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void hide() override { ++hides; }
    std::vector<std::string> messages;
    int hides = 0;
};

// The three differ only in the last byte; kCarl is never in the file at the start.
const std::string kAnna = "00:1A:7D:DA:71:13";
const std::string kBert = "00:1A:7D:DA:71:14";
const std::string kCarl = "00:1A:7D:DA:71:15";

class InquiryDialogTest : public ::testing::Test {
protected:
    InquiryDialogTest() {
        // Lines are address,class,name with CRLF endings.
        writeFile(kAnna + ",PHONE,Anna\r\n" + kBert + ",PHONE,Bert\r\n");
        loadFavorites();
    }
    void writeFile(const std::string& text) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string fileText() const {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void loadFavorites() {
        favorites.clear();
        // The collection is cleared first so a reload shows only what the file now holds.
        ASSERT_EQ(parseFavorites(fileText(), favorites).status, FavoritesReadStatus::Ok);
    }
    std::vector<std::string> chosen() const {
        std::vector<std::string> out;
        // Entries flagged deleted stay in the collection until Apply or OK, so they are marked to
        // tell a pending removal from a written one.
        for (const clsFavorite& f : favorites) out.push_back(f.sFavoriteAddress + (f.bDeleted ? " deleted" : ""));
        return out;
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        // Unlike chosen, these rows leave out deleted favorites.
        for (const DeviceRow& row : dialog.favoriteRows()) out.push_back(row.address);
        return out;
    }
    // Opens the dialog and runs a discovery that finds `devices`.
    void openAndFind(const std::vector<DeviceRow>& devices) {
        dialog.activate();
        dialog.timerTick();
        // The class text is turned back into a class of device: AUDIO gives 0x0404, anything else
        // 0x020C, PHONE.
        for (const DeviceRow& d : devices) dialog.addInquiryDevice(d.address, d.name, d.classText == "AUDIO" ? 0x0404 : 0x020C);
        dialog.inquiryDone();
        // The finished status appears only at the tick after inquiryDone.
        dialog.timerTick();
        ASSERT_EQ(dialog.status(), kInquiryDoneText);
    }
    std::size_t foundIndex(const std::string& address) const {
        for (std::size_t i = 0; i < dialog.foundRows().size(); ++i)
            if (dialog.foundRows()[i].address == address) return i;
        // ADD_FAILURE, not ASSERT, since the function returns a value; 0 lets the test go on.
        ADD_FAILURE() << address << " not found";
        return 0;
    }
    std::size_t listedIndex(const std::string& address) const {
        for (std::size_t i = 0; i < dialog.favoriteRows().size(); ++i)
            if (dialog.favoriteRows()[i].address == address) return i;
        ADD_FAILURE() << address << " not listed";
        return 0;
    }

    // The dialog is declared last, so every member it is given is already built; the constructor
    // body, which writes the file, runs after all of them.
    TempFolder temp{"inquiry"};
    std::filesystem::path folder = temp.path();
    std::filesystem::path file = temp.file("Favorites.log");
    FavoriteCollection favorites;
    FakeInquiry services;
    RecordingView view;
    InquiryDialog dialog{favorites, file, services, &view};
};

TEST_F(InquiryDialogTest, OpeningListsTheChosenPhonesAndStartsASearch) {
    // False until the first activate of a visit.
    EXPECT_FALSE(dialog.dialogInitialized);
    EXPECT_FALSE(dialog.timerOn());
    dialog.activate();
    EXPECT_TRUE(dialog.dialogInitialized);
    EXPECT_EQ(dialog.favoriteRows(), (std::vector<DeviceRow>{{kAnna, "Anna", "PHONE"}, {kBert, "Bert", "PHONE"}}));
    EXPECT_TRUE(dialog.foundRows().empty());
    for (InquiryButton off : {InquiryButton::Add, InquiryButton::Remove, InquiryButton::Inquiry, InquiryButton::Apply})
        EXPECT_FALSE(dialog.enabled(off)) << static_cast<int>(off);
    EXPECT_TRUE(dialog.enabled(InquiryButton::Ok));
    EXPECT_TRUE(dialog.enabled(InquiryButton::Cancel));
    EXPECT_EQ(dialog.status(), kPrepareInquiryText);
    EXPECT_EQ(dialog.progressShown(), 1);
    EXPECT_EQ(dialog.inquiryState, InquiryDialog::kStartPending);
    EXPECT_TRUE(dialog.timerOn());
    // activate only prepares; the first timerTick calls doInquiry.
    EXPECT_EQ(services.requests, 0);  // the first tick asks

    // Activating again in the same visit (after a message box, say) changes nothing.
    dialog.timerTick();
    dialog.addInquiryDevice(kCarl, "Carl", 0x020C);
    // A found row exists and the search runs, yet the second activate keeps both and does not ask
    // again.
    dialog.activate();
    EXPECT_EQ(dialog.foundRows().size(), 1u);
    EXPECT_EQ(dialog.inquiryState, InquiryDialog::kRunning);
    EXPECT_EQ(services.requests, 1);
}

TEST_F(InquiryDialogTest, TheBarRunsWhileTheSearchLastsAndStopsWhenItEnds) {
    dialog.activate();
    std::vector<std::int32_t> bar;
    // Activate shows 1; ticks 1 to 98 show 2 to 99, tick 99 wraps to 0, then 1 and 2, so the bar
    // cycles through 0 to 99 while the search lasts.
    for (int i = 0; i < 101; ++i) {
        dialog.timerTick();
        bar.push_back(dialog.progressShown());
    }
    std::vector<std::int32_t> expected;
    for (int v = 2; v < 100; ++v) expected.push_back(v);
    expected.insert(expected.end(), {0, 1, 2});
    EXPECT_EQ(bar, expected);
    EXPECT_EQ(services.requests, 1);  // one discovery, however long it takes
    EXPECT_EQ(dialog.status(), kInquiryWaitText);
    EXPECT_EQ(dialog.inquiryState, InquiryDialog::kRunning);

    // Class 0 names MISCELLANEOUS; the name keeps its trailing space.
    dialog.addInquiryDevice(kCarl, "Unknown Name ", 0);
    dialog.addInquiryDevice(kAnna, "Anna", 0x5A020C);
    dialog.inquiryDone();
    EXPECT_EQ(dialog.status(), kInquiryWaitText);  // until the next tick
    dialog.timerTick();
    EXPECT_EQ(dialog.status(), kInquiryDoneText);
    EXPECT_EQ(dialog.progressShown(), 0);
    // The end resets the counter, stops the timer and returns to kStartPending so another search
    // can begin; Apply stays off as no choice changed.
    EXPECT_EQ(dialog.progressCounter, 0);
    EXPECT_FALSE(dialog.timerOn());
    EXPECT_EQ(dialog.inquiryState, InquiryDialog::kStartPending);
    for (InquiryButton on : {InquiryButton::Add, InquiryButton::Remove, InquiryButton::Inquiry})
        EXPECT_TRUE(dialog.enabled(on)) << static_cast<int>(on);
    EXPECT_FALSE(dialog.enabled(InquiryButton::Apply));
    EXPECT_EQ(dialog.foundRows(),
              (std::vector<DeviceRow>{{kCarl, "Unknown Name ", "MISCELLANEOUS"}, {kAnna, "Anna", "PHONE"}}));

    // "Inquiry..." empties the found list and searches again.
    dialog.inquiryClick();
    EXPECT_TRUE(dialog.foundRows().empty());
    EXPECT_EQ(dialog.status(), kPrepareInquiryText);
    EXPECT_EQ(dialog.progressShown(), 1);
    EXPECT_TRUE(dialog.timerOn());
    EXPECT_FALSE(dialog.enabled(InquiryButton::Inquiry));
    dialog.timerTick();
    // The tick after the click makes the second request.
    EXPECT_EQ(services.requests, 2);
    EXPECT_TRUE(view.messages.empty());
}

// Refused: doInquiry returns false, so the first tick already ends the search. Error: the request
// is taken, and the failure shows only after inquiryFailed and the next tick.
TEST_F(InquiryDialogTest, ASearchThatFailsEndsAndCanBeRetried) {
    struct Case {
        const char* what;
        bool refused;  // the request is refused, else the discovery ends with an error
    };
    for (const Case c : {Case{"refused", true}, Case{"error", false}}) {
        SCOPED_TRACE(c.what);
        services.accept = !c.refused;
        dialog.inquiryClick();
        dialog.timerTick();
        if (!c.refused) {
            EXPECT_EQ(dialog.status(), kInquiryWaitText);
            dialog.inquiryFailed();
            dialog.timerTick();
        }
        EXPECT_EQ(dialog.status(), kInquiryFailedText);
        EXPECT_FALSE(dialog.timerOn());
        EXPECT_EQ(dialog.progressShown(), 0);
        EXPECT_TRUE(dialog.enabled(InquiryButton::Inquiry));
        EXPECT_EQ(dialog.inquiryState, InquiryDialog::kStartPending);

        // The retry works like the first search.
        services.accept = true;
        dialog.inquiryClick();
        dialog.timerTick();
        dialog.addInquiryDevice(kCarl, "Carl", 0x020C);
        dialog.inquiryDone();
        dialog.timerTick();
        EXPECT_EQ(dialog.status(), kInquiryDoneText);
        EXPECT_EQ(dialog.foundRows().size(), 1u);
    }
    // A late error when no search runs changes nothing.
    dialog.inquiryFailed();
    EXPECT_EQ(dialog.inquiryState, InquiryDialog::kStartPending);
    EXPECT_FALSE(dialog.timerOn());
}

TEST_F(InquiryDialogTest, AddChoosesANewPhoneAndRefusesOneAlreadyChosenInAnyLetterCase) {
    // Anna's address in lower case, found by the search while the file holds it in upper case.
    const std::string annaLower = "00:1a:7d:da:71:13";
    openAndFind({{annaLower, "Anna", "PHONE"}, {kCarl, "Carl", "AUDIO"}});
    const std::string before = fileText();

    // Refused as a duplicate: one message, the list and Apply unchanged.
    dialog.addClick(foundIndex(annaLower));
    EXPECT_EQ(view.messages, (std::vector<std::string>{kDuplicatePhoneMessage}));
    EXPECT_EQ(listed(), (std::vector<std::string>{kAnna, kBert}));
    EXPECT_FALSE(dialog.enabled(InquiryButton::Apply));

    // A new phone goes last with the found name and class, is flagged bModified and enables Apply
    // and Remove.
    dialog.addClick(foundIndex(kCarl));
    EXPECT_EQ(listed(), (std::vector<std::string>{kAnna, kBert, kCarl}));
    EXPECT_EQ(dialog.favoriteRows().back(), (DeviceRow{kCarl, "Carl", "AUDIO"}));
    ASSERT_TRUE(favorites.find(kCarl));
    EXPECT_TRUE(favorites.find(kCarl)->bModified);
    EXPECT_TRUE(dialog.enabled(InquiryButton::Apply));
    EXPECT_TRUE(dialog.enabled(InquiryButton::Remove));
    EXPECT_EQ(fileText(), before);  // nothing written before Apply

    // The same found row again is now a duplicate, giving a second message.
    dialog.addClick(foundIndex(kCarl));  // now chosen too
    EXPECT_EQ(view.messages.size(), 2u);
    EXPECT_EQ(listed().size(), 3u);

    // Apply writes the file and turns itself off but keeps the dialog open; the reload shows Carl
    // with his class text.
    dialog.applyClick();
    EXPECT_FALSE(dialog.enabled(InquiryButton::Apply));
    EXPECT_TRUE(dialog.visible());
    loadFavorites();
    EXPECT_EQ(chosen(), (std::vector<std::string>{kAnna, kBert, kCarl}));
    EXPECT_EQ(favorites.find(kCarl)->sCOD, "AUDIO");
}

TEST_F(InquiryDialogTest, WithoutASelectedRowAddAndRemoveDoNothing) {
    openAndFind({{kCarl, "Carl", "PHONE"}});
    const std::string before = fileText();
    // No selection and index 7, past one found row and two listed ones, are both ignored.
    for (const std::optional<std::size_t> none : {std::optional<std::size_t>{}, std::optional<std::size_t>{7}}) {
        dialog.addClick(none);
        dialog.removeClick(none);
    }
    EXPECT_EQ(listed(), (std::vector<std::string>{kAnna, kBert}));
    EXPECT_EQ(chosen(), (std::vector<std::string>{kAnna, kBert}));
    EXPECT_FALSE(dialog.enabled(InquiryButton::Apply));
    EXPECT_TRUE(view.messages.empty());
    // OK with nothing changed leaves the file byte for byte.
    dialog.okClick();
    EXPECT_EQ(fileText(), before);

    // Empty lists, buttons enabled after a search: still nothing.
    favorites.clear();
    // OK ended the visit, so this activate rereads the now empty collection; index 0 then points
    // past both empty lists.
    dialog.activate();
    dialog.timerTick();
    dialog.inquiryDone();
    dialog.timerTick();
    dialog.addClick(0);
    dialog.removeClick(0);
    EXPECT_TRUE(dialog.favoriteRows().empty());
    EXPECT_TRUE(favorites.empty());
}

TEST_F(InquiryDialogTest, RemoveHidesThePhoneUntilApplyRemovesItsLine) {
    openAndFind({});
    // Remove only flags Anna deleted; Apply drops her from the collection and the file.
    dialog.removeClick(listedIndex(kAnna));
    EXPECT_EQ(listed(), (std::vector<std::string>{kBert}));
    EXPECT_EQ(chosen(), (std::vector<std::string>{kAnna + " deleted", kBert}));
    EXPECT_TRUE(dialog.enabled(InquiryButton::Apply));
    EXPECT_TRUE(dialog.enabled(InquiryButton::Remove));
    dialog.applyClick();
    EXPECT_EQ(chosen(), (std::vector<std::string>{kBert}));
    loadFavorites();
    EXPECT_EQ(chosen(), (std::vector<std::string>{kBert}));

    // Removing the last listed phone leaves Apply as it was and disables Remove;
    // OK settles it.
    dialog.removeClick(0);
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(dialog.enabled(InquiryButton::Apply));
    EXPECT_FALSE(dialog.enabled(InquiryButton::Remove));
    dialog.okClick();
    EXPECT_TRUE(favorites.empty());
    loadFavorites();
    EXPECT_TRUE(favorites.empty());
}

TEST_F(InquiryDialogTest, RemoveThenAddPutsThePhoneLastInTheListAndTheFile) {
    // Anna is found under a new name and class; removing her first means adding her gives no
    // duplicate message.
    openAndFind({{kAnna, "Anna's new name", "AUDIO"}});
    dialog.removeClick(listedIndex(kAnna));
    dialog.addClick(foundIndex(kAnna));
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(listed(), (std::vector<std::string>{kBert, kAnna}));
    EXPECT_EQ(dialog.favoriteRows().back(), (DeviceRow{kAnna, "Anna's new name", "AUDIO"}));
    EXPECT_TRUE(dialog.enabled(InquiryButton::Apply));

    // OK writes, hides once and ends the visit.
    dialog.okClick();
    EXPECT_EQ(view.hides, 1);
    EXPECT_FALSE(dialog.visible());
    EXPECT_FALSE(dialog.dialogInitialized);
    EXPECT_EQ(chosen(), (std::vector<std::string>{kBert, kAnna}));  // as listed and written
    loadFavorites();
    EXPECT_EQ(chosen(), (std::vector<std::string>{kBert, kAnna}));
    EXPECT_EQ(favorites.find(kAnna)->sFavoriteName, "Anna's new name");
}

TEST_F(InquiryDialogTest, CancelLeavesTheFileAndTheChosenPhonesAsTheyWere) {
    const std::string before = fileText();
    openAndFind({{kAnna, "Anna's new name", "AUDIO"}, {kCarl, "Carl", "PHONE"}});
    // A removal undone, a new phone and another removal, all undone by Cancel: file, order, names
    // and flags as before.
    dialog.removeClick(listedIndex(kAnna));
    dialog.addClick(foundIndex(kAnna));  // restored
    dialog.addClick(foundIndex(kCarl));  // new
    dialog.removeClick(listedIndex(kBert));
    dialog.cancelClick();
    EXPECT_EQ(view.hides, 1);
    EXPECT_FALSE(dialog.dialogInitialized);
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(chosen(), (std::vector<std::string>{kAnna, kBert}));
    EXPECT_EQ(favorites.find(kAnna)->sFavoriteName, "Anna");
    for (const clsFavorite& f : favorites) EXPECT_FALSE(f.bModified || f.bDeleted) << f.sFavoriteAddress;

    // The next visit starts afresh from the collection.
    dialog.activate();
    EXPECT_EQ(listed(), (std::vector<std::string>{kAnna, kBert}));
    EXPECT_TRUE(dialog.foundRows().empty());
    EXPECT_EQ(dialog.status(), kPrepareInquiryText);
}

TEST_F(InquiryDialogTest, AHiddenDialogStillFinishesItsSearch) {
    dialog.activate();
    dialog.timerTick();
    // OK during the discovery hides the dialog but keeps the timer, so a later tick still ends the
    // search.
    dialog.okClick();  // during the discovery
    EXPECT_FALSE(dialog.visible());
    EXPECT_TRUE(dialog.timerOn());
    dialog.addInquiryDevice(kCarl, "Carl", 0x020C);
    dialog.inquiryDone();
    dialog.timerTick();
    EXPECT_EQ(dialog.status(), kInquiryDoneText);
    EXPECT_FALSE(dialog.timerOn());
    EXPECT_EQ(dialog.foundRows().size(), 1u);

    // Opened again: a new search with emptied lists.
    dialog.activate();
    EXPECT_TRUE(dialog.visible());
    EXPECT_TRUE(dialog.foundRows().empty());
    EXPECT_TRUE(dialog.timerOn());
    dialog.timerTick();
    EXPECT_EQ(services.requests, 2);
}

TEST_F(InquiryDialogTest, AFileThatCannotBeWrittenIsReported) {
    // A folder as the file path makes the write fail; this dialog shares the fixture's collection
    // and view.
    InquiryDialog blocked{favorites, folder, services, &view};  // a folder, not a file
    blocked.activate();
    blocked.timerTick();
    blocked.addInquiryDevice(kCarl, "Carl", 0x020C);
    blocked.inquiryDone();
    blocked.timerTick();
    // Row 0 is Carl, the only found device.
    blocked.addClick(0);
    blocked.applyClick();
    EXPECT_EQ(view.messages, (std::vector<std::string>{kFavoritesNotSavedMessage}));
    // The phone stays chosen for this run.
    EXPECT_EQ(chosen(), (std::vector<std::string>{kAnna, kBert, kCarl}));
    // After the failed write Carl's bModified flag is cleared anyway.
    EXPECT_FALSE(favorites.find(kCarl)->bModified);
}

}  // namespace
}  // namespace fernshade
