// The favourites file Favorites.log: one line per chosen phone,
// "address,class text,name" (the name may hold commas), ANSI bytes, CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include "platform/file_system.h"
#include <optional>
#include <string>
#include <string_view>

#include "phones/favorite.h"
#include "settings/settings_ports.h"

namespace fernshade {

inline constexpr const char* kFavoritesReadError = "Error reading favorite file!";
// Far above any real list (a line is about 40 bytes): a larger file is read as
// one that cannot be read.
inline constexpr std::uintmax_t kFavoritesFileLimit = 1024 * 1024;

// What reading the favourites file tells the user.
class FavoritesReadPort {
public:
    virtual ~FavoritesReadPort() = default;
    // A message box titled with the program's title and an OK button.
    virtual void showMessage(const std::string& text) = 0;
    // false: the tray icon shows the open padlock.
    virtual void changeIcon(bool iconOn) = 0;
};

enum class FavoritesReadStatus {
    Ok,
    CannotOpen,        // missing or unreadable file, or one larger than kFavoritesFileLimit
    NotARecord,        // a line of 13 or more characters with fewer than two commas
    DuplicateAddress,  // an address already read, letter case not counting
};

struct FavoritesReadResult {
    FavoritesReadStatus status = FavoritesReadStatus::Ok;
    std::size_t recordsAdded = 0;
    std::size_t stoppedAtLine = 0;  // 1-based line where reading stopped; 0 when it did not
};

// A trimmed line of 13 or more characters taken apart: address before the first
// comma; of the next 1000 characters, class text before their first comma and
// name after it. Nothing when that second comma is missing.
std::optional<FavoriteTexts> parseFavoriteLine(std::string_view trimmedLine);

// Adds the records of the file's content to `favorites` in file order. Lines are
// trimmed; lines shorter than 13 characters are skipped. Stops at the first line
// that is not a record or repeats an address: the records before it stay.
FavoritesReadResult parseFavorites(std::string_view content, FavoriteCollection& favorites);

// Reads the file into `favorites`. When reading stops (missing file, bad line,
// repeated address) the message kFavoritesReadError is shown and the icon is
// left alone; otherwise an empty collection switches the icon to open.
FavoritesReadResult readFavorites(const fs::path& path, FavoriteCollection& favorites,
                                  FavoritesReadPort& port);

// The favourites reader as loading the settings calls it.
class FavoritesFileLoader final : public FavoritesLoaderPort {
public:
    FavoritesFileLoader(fs::path path, FavoriteCollection& favorites, FavoritesReadPort& port)
        : path_(std::move(path)), favorites_(favorites), port_(port) {}
    void readFavorites() override { lastResult = fernshade::readFavorites(path_, favorites_, port_); }

    FavoritesReadResult lastResult;

private:
    fs::path path_;
    FavoriteCollection& favorites_;
    FavoritesReadPort& port_;
};

// Appends CR, "address,cod,name", CR LF (the leading CR ends a last line that
// had no line end). Creates the file when missing. False when it cannot write.
[[nodiscard]] bool appendFavorite(const fs::path& path, std::string_view address,
                                  std::string_view cod, std::string_view name);

// The content a rewrite leaves: the lines (not trimmed) of 13 or more
// characters except those of `address`, each followed by CR LF, then one more
// CR LF. A line's address is the text before its first comma with the line's
// outer blanks removed, compared without regard to letter case; a line without
// a comma is kept as it is.
std::string contentWithoutAddress(std::string_view content, std::string_view address);

// Rewrites the file without the lines of `address`. A missing file has no such
// lines and stays missing (true). False when the file cannot be read (one larger
// than kFavoritesFileLimit included) or replaced; the old file is then unchanged.
[[nodiscard]] bool removeFavoriteLine(const fs::path& path, std::string_view address);

// The dialog's Add for a phone that is marked removed: it is chosen again with
// the texts of the device found (address, name, class) and counts as modified.
// Its line stays in the file until Apply, so a Cancel can put everything back.
// False when no record of that address is marked removed.
bool restoreFavorite(FavoriteCollection& favorites, std::string_view address, std::string_view name,
                     std::string_view cod);

// Apply/OK of the dialog: removed records leave the file and the collection;
// added and restored ones are appended to the file (a restored phone's old
// line is dropped first). False when any file change failed; the collection is
// settled in any case.
bool applyFavorites(const fs::path& path, FavoriteCollection& favorites);

// Cancel of the dialog: removals are undone, added phones leave the collection,
// restored phones get their old texts back. The file is not touched.
void cancelFavorites(FavoriteCollection& favorites);

}  // namespace fernshade
