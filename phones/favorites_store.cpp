/*
 * Reads, rewrites and appends lines of the favourites file, and settles the dialog's pending marks
 * against it. Reading splits the bytes at CR, trims each line, skips short ones and adds records
 * to a FavoriteCollection until a line is bad or repeats an address. The dialog's edits only set
 * bDeleted, bModified and restoredFrom on records; applyFavorites turns them into line removals
 * and appends and then clears them, while cancelFavorites undoes them without touching the file. A
 * line removal reads the whole file and replaces it with the lines that are kept.
 */
#include "phones/favorites_store.h"

#include <system_error>

#include "platform/file_system.h"
#include "settings/text_lines.h"

namespace fernshade {

namespace {

// Shorter lines, trimmed when reading, count as blank and are skipped rather than rejected.
constexpr std::size_t kMinRecordLine = 13;
// The class text and the name together come from at most this many characters after the first
// comma, so the name is cut short to fit inside them.
constexpr std::size_t kMaxFieldRun = 1000;

// Calls visit(line) for each line as splitLinesAtCR() would give them, without
// holding them all; stops when visit returns false.
template <typename Visit>
void forEachLine(std::string_view bytes, Visit&& visit) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t cr = bytes.find('\r', start);
        const std::size_t end = cr == std::string_view::npos ? bytes.size() : cr;
        if (!visit(bytes.substr(start, end - start))) return;
        if (cr == std::string_view::npos) return;
        start = cr + 1;
        // CR LF counts as one line end; a lone LF stays inside the line. A final CR makes no extra
        // empty line: "a\r\nb\r" gives "a" and "b".
        if (start < bytes.size() && bytes[start] == '\n') ++start;
    }
}

}  // namespace

std::optional<FavoriteTexts> parseFavoriteLine(std::string_view line) {
    const std::size_t firstComma = line.find(',');
    if (firstComma == std::string_view::npos) return std::nullopt;
    // Example: "00:11:22:33:44:55,PHONE,My, phone" gives address "00:11:22:33:44:55", class
    // "PHONE" and name "My, phone".
    const std::string_view rest = line.substr(firstComma + 1, kMaxFieldRun);
    const std::size_t secondComma = rest.find(',');
    if (secondComma == std::string_view::npos) return std::nullopt;
    FavoriteTexts texts;
    texts.address = std::string(line.substr(0, firstComma));
    texts.cod = std::string(rest.substr(0, secondComma));
    texts.name = std::string(rest.substr(secondComma + 1, kMaxFieldRun));
    return texts;
}

FavoritesReadResult parseFavorites(std::string_view content, FavoriteCollection& favorites) {
    FavoritesReadResult result;
    std::size_t lineNumber = 0;
    forEachLine(content, [&](std::string_view rawLine) {
        ++lineNumber;
        const std::string_view line = trimSpaces(rawLine);
        // Blank lines, such as those the leading CR of each appended line leaves, fall here.
        if (line.size() < kMinRecordLine) return true;
        std::optional<FavoriteTexts> texts = parseFavoriteLine(line);
        if (!texts) {
            result.status = FavoritesReadStatus::NotARecord;
            result.stoppedAtLine = lineNumber;
            return false;
        }
        clsFavorite favorite;
        favorite.sFavoriteAddress = std::move(texts->address);
        favorite.sCOD = std::move(texts->cod);
        favorite.sFavoriteName = std::move(texts->name);
        // add refuses an address already read, whatever its letter case; the records read before
        // this line stay in the collection.
        if (!favorites.add(std::move(favorite))) {
            result.status = FavoritesReadStatus::DuplicateAddress;
            result.stoppedAtLine = lineNumber;
            return false;
        }
        ++result.recordsAdded;
        return true;
    });
    return result;
}

FavoritesReadResult readFavorites(const fs::path& path, FavoriteCollection& favorites,
                                  FavoritesReadPort& port) {
    FavoritesReadResult result;
    const std::optional<std::string> content = readWholeFile(path, kFavoritesFileLimit);
    // No content (the file is missing, unreadable or over the limit) counts as CannotOpen.
    if (!content) {
        result.status = FavoritesReadStatus::CannotOpen;
    } else {
        result = parseFavorites(*content, favorites);
    }
    if (result.status != FavoritesReadStatus::Ok) {
        port.showMessage(kFavoritesReadError);
        return result;
    }
    // The icon changes only after a complete read that found no records; a read that stopped
    // leaves it alone.
    if (favorites.empty()) port.changeIcon(false);
    return result;
}

bool appendFavorite(const fs::path& path, std::string_view address, std::string_view cod,
                    std::string_view name) {
    std::error_code ec;
    // A directory at the path is refused before any attempt to open it for appending.
    if (fs::is_directory(path, ec)) return false;
    std::string line;
    line.reserve(address.size() + cod.size() + name.size() + 5);
    // When the file already ends in CR LF, this CR gives an empty line, which the reader skips as
    // short.
    line += '\r';
    line += address;
    line += ',';
    line += cod;
    line += ',';
    line += name;
    line += "\r\n";
    File out = openFile(path, "ab");
    if (!out) return false;
    const bool wrote = std::fwrite(line.data(), 1, line.size(), out.get()) == line.size();
    // The close is checked too, because buffered bytes may fail to reach the file only then.
    return closeFile(std::move(out)) && wrote;
}

std::string contentWithoutAddress(std::string_view content, std::string_view address) {
    std::string kept;
    kept.reserve(content.size() + 2);
    forEachLine(content, [&](std::string_view line) {
        // Short lines are dropped, so a rewrite also removes the blank lines left by appends.
        if (line.size() < kMinRecordLine) return true;
        // The address as the reader sees it, so a line with blanks in front of
        // it is still recognised as that phone's line.
        const std::string_view trimmed = trimSpaces(line);
        const std::size_t comma = trimmed.find(',');
        // Both sides are compared without regard to letter case, so a line written with other case
        // is still removed.
        if (comma != std::string_view::npos && equalsIgnoringAsciiCase(trimmed.substr(0, comma), address))
            return true;
        kept += line;
        kept += "\r\n";
        return true;
    });
    // The extra CR LF at the end makes the content end in an empty line.
    kept += "\r\n";
    return kept;
}

bool removeFavoriteLine(const fs::path& path, std::string_view address) {
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    // When it cannot be told whether the file exists, nothing is rewritten and the removal reports
    // failure.
    if (ec) return false;
    if (!exists) return true;
    const std::optional<std::string> content = readWholeFile(path, kFavoritesFileLimit);
    if (!content) return false;
    return replaceFileContent(path, contentWithoutAddress(*content, address));
}

bool restoreFavorite(FavoriteCollection& favorites, std::string_view address, std::string_view name,
                     std::string_view cod) {
    clsFavorite* favorite = favorites.find(address);
    if (favorite == nullptr || !favorite->bDeleted) return false;
    // Only a phone that came from the file has a line to give back; a phone
    // added in this visit keeps counting as new.
    if (!favorite->bModified && !favorite->restoredFrom)
        favorite->restoredFrom = FavoriteTexts{favorite->sFavoriteAddress, favorite->sCOD, favorite->sFavoriteName};
    favorite->sFavoriteAddress = std::string(address);
    favorite->sFavoriteName = std::string(name);
    favorite->sCOD = std::string(cod);
    favorite->bDeleted = false;
    favorite->bModified = true;
    return true;
}

bool applyFavorites(const fs::path& path, FavoriteCollection& favorites) {
    bool allWritten = true;
    for (auto it = favorites.begin(); it != favorites.end();) {
        clsFavorite& favorite = *it;
        if (favorite.bDeleted) {
            // The record leaves the collection even when its line could not be removed.
            allWritten = removeFavoriteLine(path, favorite.sFavoriteAddress) && allWritten;
            it = favorites.erase(it);
            continue;
        }
        if (favorite.bModified) {
            bool oldLineGone = true;
            if (favorite.restoredFrom) {
                // The old line is found by its old address; the comparison ignores letter case, so
                // a new address differing only in case still matches it.
                oldLineGone = removeFavoriteLine(path, favorite.restoredFrom->address);
                favorite.restoredFrom.reset();
            }
            // The mark is cleared even when the write then fails, so a later Apply does not append
            // the phone again.
            favorite.bModified = false;
            // With its old line still there, a second line would make the next
            // start stop reading at the repeated address; the old line keeps the phone.
            if (!oldLineGone || !appendFavorite(path, favorite.sFavoriteAddress, favorite.sCOD, favorite.sFavoriteName))
                allWritten = false;
        }
        ++it;
    }
    return allWritten;
}

void cancelFavorites(FavoriteCollection& favorites) {
    for (auto it = favorites.begin(); it != favorites.end();) {
        clsFavorite& favorite = *it;
        favorite.bDeleted = false;
        // A restored record had bModified set; it returns to its file texts and stays. A record
        // with bModified but no restoredFrom was added in this visit and is erased.
        if (favorite.restoredFrom) {
            favorite.sFavoriteAddress = favorite.restoredFrom->address;
            favorite.sCOD = favorite.restoredFrom->cod;
            favorite.sFavoriteName = favorite.restoredFrom->name;
            favorite.restoredFrom.reset();
            favorite.bModified = false;
        } else if (favorite.bModified) {
            it = favorites.erase(it);
            continue;
        }
        ++it;
    }
}

}  // namespace fernshade
