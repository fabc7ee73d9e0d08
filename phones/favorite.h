// The chosen phones: clsFavorite, one phone, and the ordered collection that
// holds them keyed by address without regard to letter case (colFavorites).
#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fernshade {

// What a phone's line in the favourites file says.
struct FavoriteTexts {
    std::string address;
    std::string cod;
    std::string name;
    bool operator==(const FavoriteTexts&) const = default;
};

class clsFavorite {
public:
    std::string sFavoriteAddress;
    std::string sFavoriteName;
    std::string sCOD;
    bool bDeleted = false;   // removed in the dialog, not yet applied
    bool bModified = false;  // added or restored in the dialog, not yet in the file

    // Set when a phone removed in the dialog was added again: the texts of its
    // line in the file, which Cancel puts back. The line is only rewritten on Apply.
    std::optional<FavoriteTexts> restoredFrom;
};

// Insertion-ordered; keys compare with ASCII letters folded to upper case, other
// bytes exactly. References to records stay valid until that record is removed.
class FavoriteCollection {
public:
    using Records = std::list<clsFavorite>;
    using iterator = Records::iterator;
    using const_iterator = Records::const_iterator;

    // False, leaving the collection as it was, when the address is already a key.
    bool add(clsFavorite favorite);
    // False when no record has this address.
    bool remove(std::string_view address);
    iterator erase(iterator it);
    // Moves the record of this address to the end; false when there is none.
    bool moveToEnd(std::string_view address);
    // Puts the records of these addresses first, in this order; the others
    // follow in their own order. Addresses without a record are skipped.
    void arrange(const std::vector<std::string>& addresses);
    clsFavorite* find(std::string_view address);
    const clsFavorite* find(std::string_view address) const;
    bool contains(std::string_view address) const { return find(address) != nullptr; }
    void clear();

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    iterator begin() { return records_.begin(); }
    iterator end() { return records_.end(); }
    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }

private:
    Records records_;
    // Key: the address the record was added under, upper-cased.
    std::unordered_map<std::string, iterator> index_;
};

}  // namespace fernshade
