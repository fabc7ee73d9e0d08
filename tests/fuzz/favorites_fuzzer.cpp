// Favorites.log of any content: reading must stop cleanly, and removing one
// phone's lines must keep every other phone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "phones/favorites_store.h"
#include "tests/fuzz/fuzz_support.h"

using namespace fernshade;

namespace {

// Each input is written as Favorites.log in the run's shared scratch folder and read through a
// port that ignores messages and icon changes. The read must open, keep every record it counts,
// and yield comma-free addresses and class texts and names of at most 1000 characters. When the
// read is Ok and not empty, the first phone is marked deleted and the file rewritten with
// applyFavorites. Both the collection and a fresh read must then equal the earlier texts minus the
// first.
class QuietPort final : public FavoritesReadPort {
public:
    void showMessage(const std::string&) override {}
    void changeIcon(bool) override {}
};

// Compares entries only by address, class text and name.
std::vector<FavoriteTexts> textsOf(const FavoriteCollection& favorites) {
    std::vector<FavoriteTexts> texts;
    for (const clsFavorite& f : favorites) texts.push_back({f.sFavoriteAddress, f.sCOD, f.sFavoriteName});
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    // The same path is overwritten for every input.
    const std::filesystem::path path = fuzz::scratch().root() / "doc" / "Favorites.log";
    fuzz::writeFile(path, content);

    FavoriteCollection favorites;
    QuietPort port;
    const FavoritesReadResult result = readFavorites(path, favorites, port);
    fuzz::check(result.status != FavoritesReadStatus::CannotOpen, "an existing file can be read");
    fuzz::check(result.recordsAdded == favorites.size(), "every record read is kept");
    for (const clsFavorite& f : favorites) {
        fuzz::check(f.sFavoriteAddress.find(',') == std::string::npos, "an address holds no comma");
        fuzz::check(f.sCOD.find(',') == std::string::npos, "a class text holds no comma");
        fuzz::check(f.sFavoriteName.size() <= 1000, "a name is at most 1000 characters");
    }
    if (result.status != FavoritesReadStatus::Ok || favorites.empty()) return 0;

    // Apply a removal of the first phone: every other phone must come back.
    const std::vector<FavoriteTexts> before = textsOf(favorites);
    favorites.begin()->bDeleted = true;
    fuzz::check(applyFavorites(path, favorites), "the rewrite succeeds");
    // For example, with phones A, B and C read before, expected holds B and C.
    const std::vector<FavoriteTexts> expected(before.begin() + 1, before.end());
    fuzz::check(textsOf(favorites) == expected, "only the removed phone leaves the list");

    FavoriteCollection reread;
    // A second read of the rewritten file checks what is on disk, not only the collection in
    // memory.
    fuzz::check(readFavorites(path, reread, port).status == FavoritesReadStatus::Ok, "the rewritten file reads");
    fuzz::check(textsOf(reread) == expected, "the rewritten file holds every other phone");
    return 0;
}
