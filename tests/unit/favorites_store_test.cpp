/*
 * Tests reading, appending and rewriting the favorites file, and the dialog's remove/add marks as
 * settled by apply or cancel. FavoritesFile writes raw bytes to Favorites.log in a temporary
 * folder and reads them into `favorites_` through `readFavorites`. RecordingReadPort records the
 * messages and icon changes that reading asks for. FavoritesDialogMarks starts from a two-phone
 * file, marks records as deleted or modified in memory, and then calls `applyFavorites`, which
 * rewrites the file, or `cancelFavorites`, which undoes the marks without touching the file. The
 * last test checks FavoriteCollection itself: addresses as keys regardless of ASCII letter case,
 * kept in insertion order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/temp_folder.h"
#include "phones/favorites_store.h"

namespace fernshade {
namespace {

namespace fs = std::filesystem;

// Keeps every message and icon change in the order requested, so tests can check both their count
// and their content.
class RecordingReadPort final : public FavoritesReadPort {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void changeIcon(bool iconOn) override { icons.push_back(iconOn); }
    std::vector<std::string> messages;
    std::vector<bool> icons;
};

// Flattens the collection, in its own order, into address, COD and name triples that EXPECT_EQ can
// compare.
std::vector<FavoriteTexts> textsOf(const FavoriteCollection& favorites) {
    std::vector<FavoriteTexts> texts;
    for (const clsFavorite& f : favorites) texts.push_back({f.sFavoriteAddress, f.sCOD, f.sFavoriteName});
    return texts;
}

class FavoritesFile : public ::testing::Test {
protected:
    // Writes in binary, so every CR and LF byte reaches the file exactly as given.
    void store(const std::string& bytes) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string stored() {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    FavoritesReadResult read() { return readFavorites(path_, favorites_, port_); }

    TempFolder temp_{"fav"};
    fs::path root_ = temp_.path();
    fs::path path_ = root_ / "Favorites.log";
    FavoriteCollection favorites_;
    RecordingReadPort port_;
};

const std::string kAnna = "00:1A:7D:DA:71:13";
const std::string kBen = "00:22:33:44:55:66";

// Lines end at CRLF or at a lone CR, while a lone LF stays inside the line. Blanks around a line
// are trimmed, and a line as short as "ab,cd,efgh" is skipped. The name is everything after the
// second comma. The text after the first comma is capped at 1000 characters: "PHONE," uses 6 of
// them, which leaves 994 for the name.
TEST_F(FavoritesFile, ReadsRecordLinesInFileOrder) {
    const std::string longName(1200, 'n');
    struct Case {
        const char* what;
        std::string content;
        std::vector<FavoriteTexts> expected;
    } cases[] = {
        {"two records", kAnna + ",PHONE,Anna\r\n" + kBen + ",PHONE,Ben\r\n",
         {{kAnna, "PHONE", "Anna"}, {kBen, "PHONE", "Ben"}}},
        {"blanks around a line are removed", "   " + kAnna + ",PHONE,Anna   \r\n", {{kAnna, "PHONE", "Anna"}}},
        {"a name with commas is read whole", kAnna + ",PHONE,Anna's phone, work, 2nd\r\n",
         {{kAnna, "PHONE", "Anna's phone, work, 2nd"}}},
        {"short lines, two commas or not, are no records", "\r\n\r\nab,cd,efgh\r\n" + kAnna + ",PHONE,A\r\n\r\n",
         {{kAnna, "PHONE", "A"}}},
        {"lines end at a lone CR too, and the last needs no end", kAnna + ",PHONE,A\r" + kBen + ",,B",
         {{kAnna, "PHONE", "A"}, {kBen, "", "B"}}},
        {"a lone LF stays inside the line", kAnna + ",PHONE,A\nB\r\n", {{kAnna, "PHONE", "A\nB"}}},
        {"the name is at most 1000 characters", kAnna + ",PHONE," + longName + "\r\n",
         {{kAnna, "PHONE", std::string(1000 - 6, 'n')}}},
        {"ANSI bytes are kept", kAnna + ",PHONE,J\xFCrgens T\xE9l\xE9phone\r\n",
         {{kAnna, "PHONE", "J\xFCrgens T\xE9l\xE9phone"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store(c.content);
        favorites_.clear();
        // Each case starts with empty records, so earlier cases cannot hide a message or icon
        // change.
        port_ = RecordingReadPort{};
        const FavoritesReadResult result = read();
        EXPECT_EQ(result.status, FavoritesReadStatus::Ok);
        EXPECT_EQ(textsOf(favorites_), c.expected);
        EXPECT_TRUE(port_.messages.empty());
        EXPECT_TRUE(port_.icons.empty()) << "a file with phones leaves the icon alone";
        // Records that have just been read carry no dialog marks.
        for (const clsFavorite& f : favorites_) EXPECT_FALSE(f.bDeleted || f.bModified || f.restoredFrom);
    }
}

TEST_F(FavoritesFile, ReadingStopsAtABadLineKeepingWhatCameBefore) {
    struct Case {
        const char* what;
        std::string content;
        FavoritesReadStatus status;
        std::size_t line;
    } cases[] = {
        {"no comma", kAnna + ",PHONE,A\r\nthis is junk text\r\n" + kBen + ",PHONE,B\r\n",
         FavoritesReadStatus::NotARecord, 2},
        {"one comma", kAnna + ",PHONE,A\r\n" + kBen + ",PHONE_B\r\n", FavoritesReadStatus::NotARecord, 2},
        {"second comma beyond 1000 characters", kAnna + ",PHONE,A\r\n" + kBen + "," + std::string(1000, 'c') + ",B\r\n",
         FavoritesReadStatus::NotARecord, 2},
        {"the same address in other letters", kAnna + ",PHONE,A\r\n\r\n00:1a:7d:da:71:13,PHONE,again\r\n" + kBen + ",PHONE,B\r\n",
         FavoritesReadStatus::DuplicateAddress, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store(c.content);
        favorites_.clear();
        port_ = RecordingReadPort{};
        const FavoritesReadResult result = read();
        EXPECT_EQ(result.status, c.status);
        // The reported line is where reading stopped, not the number of records read.
        EXPECT_EQ(result.stoppedAtLine, c.line);
        EXPECT_EQ(textsOf(favorites_), (std::vector<FavoriteTexts>{{kAnna, "PHONE", "A"}}));
        EXPECT_EQ(port_.messages, std::vector<std::string>{"Error reading favorite file!"});
        EXPECT_TRUE(port_.icons.empty());
    }
}

// A file with only blank or short lines reads as Ok with no phones, switches the icon off and
// shows no message. A missing file, or a folder at the path, gives CannotOpen with a message and
// no icon change.
TEST_F(FavoritesFile, AnEmptyListOpensThePadlockButAMissingFileOnlyComplains) {
    store("\r\n\r\n  short  \r\n");
    EXPECT_EQ(read().status, FavoritesReadStatus::Ok);
    EXPECT_EQ(port_.icons, std::vector<bool>{false});
    EXPECT_TRUE(port_.messages.empty());

    fs::remove(path_);
    port_ = RecordingReadPort{};
    EXPECT_EQ(read().status, FavoritesReadStatus::CannotOpen);
    EXPECT_TRUE(favorites_.empty());
    EXPECT_EQ(port_.messages, std::vector<std::string>{"Error reading favorite file!"});
    EXPECT_TRUE(port_.icons.empty());

    fs::create_directory(path_);
    port_ = RecordingReadPort{};
    EXPECT_EQ(read().status, FavoritesReadStatus::CannotOpen);
}

TEST_F(FavoritesFile, TheLoaderReadsTheFileIntoTheCollection) {
    store(kAnna + ",PHONE,A\r\nbroken line here\r\n");
    // The loader is called through its port interface, as other code would call it, and keeps the
    // result in `lastResult`.
    FavoritesFileLoader loader(path_, favorites_, port_);
    FavoritesLoaderPort& asPort = loader;
    asPort.readFavorites();
    EXPECT_EQ(loader.lastResult.status, FavoritesReadStatus::NotARecord);
    EXPECT_EQ(textsOf(favorites_), (std::vector<FavoriteTexts>{{kAnna, "PHONE", "A"}}));
    EXPECT_EQ(port_.messages.size(), 1u);
}

// An append always starts with a CR. On a new file that gives a leading empty line; after a line
// with no end, the CR ends that line, and the reader accepts a lone CR as a line end.
TEST_F(FavoritesFile, AppendStartsANewLineEvenAfterALineWithoutEnd) {
    ASSERT_TRUE(appendFavorite(path_, kAnna, "PHONE", "Anna, work"));
    EXPECT_EQ(stored(), "\r" + kAnna + ",PHONE,Anna, work\r\n");

    store(kAnna + ",PHONE,A");
    ASSERT_TRUE(appendFavorite(path_, kBen, "COMPUTER", "B"));
    EXPECT_EQ(stored(), kAnna + ",PHONE,A\r" + kBen + ",COMPUTER,B\r\n");
    ASSERT_EQ(read().status, FavoritesReadStatus::Ok);
    EXPECT_EQ(textsOf(favorites_), (std::vector<FavoriteTexts>{{kAnna, "PHONE", "A"}, {kBen, "COMPUTER", "B"}}));

    // The parent folder does not exist, so the append fails and returns false.
    EXPECT_FALSE(appendFavorite(root_ / "no-doc" / "Favorites.log", kAnna, "PHONE", "A"));
}

// The rewrite drops every line whose address matches in any letter case, together with blank and
// short lines. Leading blanks do not stop a match. Every other line is kept byte for byte, and the
// result always ends with one extra CRLF, so an empty file becomes "\r\n".
TEST_F(FavoritesFile, RemoveRewritesTheFileWithoutThatAddress) {
    struct Case {
        const char* what;
        std::string content;
        std::string address;
        std::string expected;
    } cases[] = {
        {"drops every line of the address in any letter case, and the short lines",
         "\r" + kAnna + ",PHONE,A\r\n\r\n  " + kBen + ",PHONE,B \r\n00:1a:7d:da:71:13,X,again\r\nshort\r\n",
         kAnna, "  " + kBen + ",PHONE,B \r\n\r\n"},
        {"an empty file becomes one line end", "", kAnna, "\r\n"},
        {"a line with blanks in front is still that phone's line", "   " + kAnna + ",PHONE,A\r\n" + kBen + ",PHONE,B\r\n",
         kAnna, kBen + ",PHONE,B\r\n\r\n"},
        {"a long line without a comma is kept", "no comma in this long line\r\n" + kAnna + ",PHONE,A\r\n", kAnna,
         "no comma in this long line\r\n\r\n"},
        {"other phones are kept byte for byte", kBen + ",PHONE,\xE9t\xE9, \xFF\r\n", kAnna,
         kBen + ",PHONE,\xE9t\xE9, \xFF\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store(c.content);
        ASSERT_TRUE(removeFavoriteLine(path_, c.address));
        EXPECT_EQ(stored(), c.expected);
        // The pure text function must produce the same bytes as the rewrite on disk.
        EXPECT_EQ(contentWithoutAddress(c.content, c.address), c.expected);
    }
}

// Removing from a missing file succeeds without creating it; a folder at the path makes removal
// fail.
TEST_F(FavoritesFile, RemoveLeavesAMissingFileMissingAndReportsAnUnreadableOne) {
    EXPECT_TRUE(removeFavoriteLine(path_, kAnna));
    EXPECT_FALSE(fs::exists(path_));
    fs::create_directory(path_);
    EXPECT_FALSE(removeFavoriteLine(path_, kAnna));
}

// The removal adds "\r\n" after Anna's line and the append then starts with "\r", which leaves
// empty lines between the two records. Reading skips them, so two records remain.
TEST_F(FavoritesFile, RewritesAndAppendsLeaveEmptyLinesThatReadingIgnores) {
    store(kAnna + ",PHONE,A\r\n");
    ASSERT_TRUE(removeFavoriteLine(path_, kBen));
    ASSERT_TRUE(appendFavorite(path_, kBen, "PHONE", "B"));
    EXPECT_EQ(stored(), kAnna + ",PHONE,A\r\n\r\n\r" + kBen + ",PHONE,B\r\n");
    ASSERT_EQ(read().status, FavoritesReadStatus::Ok);
    EXPECT_EQ(favorites_.size(), 2u);
}

// The dialog's marks, settled by Apply or Cancel, with the file as it is on disk.
class FavoritesDialogMarks : public FavoritesFile {
protected:
    void SetUp() override {
        store(kAnna + ",PHONE,Anna\r\n" + kBen + ",PHONE,Ben\r\n");
        // Every dialog test starts from the records Anna then Ben, both read back with no marks.
        ASSERT_EQ(read().status, FavoritesReadStatus::Ok);
    }
    // `bModified` marks a record as added during this dialog visit, so cancel removes it and apply
    // writes it.
    void addNew(const std::string& address, const std::string& name) {
        clsFavorite f;
        f.sFavoriteAddress = address;
        f.sFavoriteName = name;
        f.sCOD = "PHONE";
        f.bModified = true;
        ASSERT_TRUE(favorites_.add(f));
    }
    // `find` gives null for an unknown address; the assertion stops the test before it is
    // dereferenced.
    void markRemoved(const std::string& address) {
        clsFavorite* f = favorites_.find(address);
        ASSERT_NE(f, nullptr);
        f->bDeleted = true;
    }
    // Reads the file into a separate collection, so the check sees what is on disk and not what is
    // in memory.
    std::vector<FavoriteTexts> reread() {
        FavoriteCollection fresh;
        RecordingReadPort port;
        EXPECT_EQ(readFavorites(path_, fresh, port).status, FavoritesReadStatus::Ok);
        return textsOf(fresh);
    }
    const std::string kCarl = "AA:BB:CC:DD:EE:FF";
};

// Anna's line is removed and Carl is appended. The phone added and removed again in the same visit
// never reaches the file. Apply also clears every mark in memory.
TEST_F(FavoritesDialogMarks, ApplyWritesRemovalsAndAdditions) {
    markRemoved(kAnna);
    addNew(kCarl, "Carl");
    addNew("11:11:11:11:11:11", "gone again");
    markRemoved("11:11:11:11:11:11");
    ASSERT_TRUE(applyFavorites(path_, favorites_));

    const std::vector<FavoriteTexts> expected = {{kBen, "PHONE", "Ben"}, {kCarl, "PHONE", "Carl"}};
    EXPECT_EQ(textsOf(favorites_), expected);
    for (const clsFavorite& f : favorites_) EXPECT_FALSE(f.bDeleted || f.bModified || f.restoredFrom);
    EXPECT_EQ(reread(), expected);
}

// Cancel drops Carl, brings Anna back with her old texts and leaves the file bytes unchanged.
TEST_F(FavoritesDialogMarks, CancelUndoesEveryMarkAndLeavesTheFile) {
    const std::string before = stored();
    markRemoved(kAnna);
    addNew(kCarl, "Carl");
    cancelFavorites(favorites_);
    EXPECT_EQ(textsOf(favorites_), (std::vector<FavoriteTexts>{{kAnna, "PHONE", "Anna"}, {kBen, "PHONE", "Ben"}}));
    for (const clsFavorite& f : favorites_) EXPECT_FALSE(f.bDeleted || f.bModified);
    EXPECT_EQ(stored(), before);
}

TEST_F(FavoritesDialogMarks, RemovedThenAddedAgainThenCancelKeepsThePhoneAndItsLine) {
    const std::string before = stored();
    markRemoved(kAnna);
    // The address is given in lower case and still finds the removed record. Restoring replaces
    // the deleted mark with the modified mark.
    ASSERT_TRUE(restoreFavorite(favorites_, "00:1a:7d:da:71:13", "Anna new", "SMARTPHONE"));
    const clsFavorite* anna = favorites_.find(kAnna);
    ASSERT_NE(anna, nullptr);
    EXPECT_TRUE(anna->bModified);
    EXPECT_FALSE(anna->bDeleted);
    EXPECT_EQ(stored(), before) << "the line goes only on Apply";

    // Cancel brings back the texts read from the file, not the restored ones, and the file still
    // matches memory.
    cancelFavorites(favorites_);
    EXPECT_EQ(textsOf(favorites_), (std::vector<FavoriteTexts>{{kAnna, "PHONE", "Anna"}, {kBen, "PHONE", "Ben"}}));
    EXPECT_EQ(reread(), textsOf(favorites_));
}

// After remove, restore and remove again, cancel still returns Anna to her state as read from the
// file.
TEST_F(FavoritesDialogMarks, RemovedAddedAndRemovedAgainThenCancelStillKeepsIt) {
    markRemoved(kAnna);
    ASSERT_TRUE(restoreFavorite(favorites_, kAnna, "Anna new", "SMARTPHONE"));
    markRemoved(kAnna);
    cancelFavorites(favorites_);
    EXPECT_EQ(textsOf(favorites_), (std::vector<FavoriteTexts>{{kAnna, "PHONE", "Anna"}, {kBen, "PHONE", "Ben"}}));
}

// On apply, the old line goes and a new line with the new texts is appended, so Anna now comes
// after Ben. The collection still holds two records.
TEST_F(FavoritesDialogMarks, RestoredThenApplyMovesTheLineToTheEndWithTheNewTexts) {
    markRemoved(kAnna);
    ASSERT_TRUE(restoreFavorite(favorites_, kAnna, "Anna new", "SMARTPHONE"));
    ASSERT_TRUE(applyFavorites(path_, favorites_));
    EXPECT_EQ(reread(), (std::vector<FavoriteTexts>{{kBen, "PHONE", "Ben"}, {kAnna, "SMARTPHONE", "Anna new"}}));
    EXPECT_EQ(favorites_.size(), 2u);
}

// Restoring fails for a phone that is present but not removed, and for one that is absent. A phone
// added in this visit stays new after being removed and restored, so cancel drops it.
TEST_F(FavoritesDialogMarks, RestoreNeedsARemovedPhone) {
    EXPECT_FALSE(restoreFavorite(favorites_, kAnna, "x", "y"));
    EXPECT_FALSE(restoreFavorite(favorites_, kCarl, "x", "y"));
    // A phone new in this visit, removed and added again, is still new.
    addNew(kCarl, "Carl");
    markRemoved(kCarl);
    ASSERT_TRUE(restoreFavorite(favorites_, kCarl, "Carl 2", "PHONE"));
    cancelFavorites(favorites_);
    EXPECT_FALSE(favorites_.contains(kCarl));
}

TEST_F(FavoritesDialogMarks, ARestoredPhoneIsNotDuplicatedWhenItsOldLineCannotGo) {
    markRemoved(kAnna);
    ASSERT_TRUE(restoreFavorite(favorites_, kAnna, "Anna new", "SMARTPHONE"));
    // A folder where the scratch file of the rewrite would go makes the rewrite fail.
    fs::create_directory(fs::path(path_.string() + ".new"));
    EXPECT_FALSE(applyFavorites(path_, favorites_));
    // The file still holds only its first two lines, so no new line for Anna was appended after
    // the failed removal.
    EXPECT_EQ(reread(), (std::vector<FavoriteTexts>{{kAnna, "PHONE", "Anna"}, {kBen, "PHONE", "Ben"}}));
}

// Only ASCII letter case is ignored: 0xE9 and 0xC9 count as two keys. `remove` reports false once
// the key is gone, and the key can then be added again.
TEST(FavoriteCollection, KeysIgnoreLetterCaseAndOrderIsKept) {
    FavoriteCollection favorites;
    clsFavorite a;
    a.sFavoriteAddress = "aa:bb:cc:dd:ee:ff";
    clsFavorite b;
    b.sFavoriteAddress = "11:22:33:44:55:66";
    ASSERT_TRUE(favorites.add(a));
    ASSERT_TRUE(favorites.add(b));
    clsFavorite again;
    again.sFavoriteAddress = "AA:BB:CC:DD:EE:FF";
    EXPECT_FALSE(favorites.add(again));
    EXPECT_EQ(favorites.size(), 2u);
    EXPECT_TRUE(favorites.contains("Aa:bB:cc:DD:ee:FF"));
    EXPECT_EQ(favorites.begin()->sFavoriteAddress, "aa:bb:cc:dd:ee:ff");

    // Letters outside ASCII are compared exactly.
    clsFavorite e1;
    e1.sFavoriteAddress = "\xE9";
    clsFavorite e2;
    e2.sFavoriteAddress = "\xC9";
    EXPECT_TRUE(favorites.add(e1));
    EXPECT_TRUE(favorites.add(e2));

    EXPECT_TRUE(favorites.remove("AA:BB:CC:DD:EE:FF"));
    EXPECT_FALSE(favorites.remove("AA:BB:CC:DD:EE:FF"));
    EXPECT_FALSE(favorites.contains("aa:bb:cc:dd:ee:ff"));
    EXPECT_TRUE(favorites.add(again)) << "the key is free again";

    // A record whose address text changed after it was added is still erased with its key.
    favorites.find("11:22:33:44:55:66")->sFavoriteAddress = "changed";
    auto it = favorites.begin();
    while (it->sFavoriteAddress != "changed") ++it;
    favorites.erase(it);
    EXPECT_FALSE(favorites.contains("11:22:33:44:55:66"));
    EXPECT_TRUE(favorites.add(b));
}

}  // namespace
}  // namespace fernshade
