/*
 * Keeps the chosen phones in a list, which holds their order, and in a hash map from upper-cased
 * address to list iterator, which finds them. Every change updates both, so each key points at its
 * own record. List iterators survive splices and the erasure of other nodes, which lets moveToEnd
 * and arrange reorder records without touching the map. Keys are fixed when a record is added, so
 * erase cannot rely on the record's current address text and falls back to a scan.
 */
#include "phones/favorite.h"

#include <unordered_set>

#include "settings/text_lines.h"

namespace fernshade {

bool FavoriteCollection::add(clsFavorite favorite) {
    std::string key = upperAscii(favorite.sFavoriteAddress);
    // The duplicate check comes before the push, so a refused record leaves both the list and the
    // map unchanged.
    if (index_.count(key) != 0) return false;
    records_.push_back(std::move(favorite));
    index_.emplace(std::move(key), std::prev(records_.end()));
    return true;
}

bool FavoriteCollection::remove(std::string_view address) {
    const auto found = index_.find(upperAscii(address));
    if (found == index_.end()) return false;
    records_.erase(found->second);
    index_.erase(found);
    return true;
}

FavoriteCollection::iterator FavoriteCollection::erase(iterator it) {
    const auto byAddress = index_.find(upperAscii(it->sFavoriteAddress));
    // The entry under the current text is dropped only when it points at this very record;
    // otherwise the map is scanned by iterator, a linear pass.
    if (byAddress != index_.end() && byAddress->second == it) {
        index_.erase(byAddress);
    } else {
        // The address was changed to another text after the record was added.
        for (auto entry = index_.begin(); entry != index_.end(); ++entry) {
            if (entry->second == it) {
                index_.erase(entry);
                break;
            }
        }
    }
    return records_.erase(it);
}

bool FavoriteCollection::moveToEnd(std::string_view address) {
    const auto found = index_.find(upperAscii(address));
    if (found == index_.end()) return false;
    // Splicing within the list keeps every iterator in the index valid.
    records_.splice(records_.end(), records_, found->second);
    return true;
}

void FavoriteCollection::arrange(const std::vector<std::string>& addresses) {
    auto next = records_.begin();
    std::unordered_set<std::string> placed;
    for (const std::string& address : addresses) {
        std::string key = upperAscii(address);
        const auto found = index_.find(key);
        // placed skips an address given twice, so a record already put in front is not moved
        // again. Example: records A,B,C and addresses C,A give C,A,B.
        if (found == index_.end() || !placed.insert(std::move(key)).second) continue;
        if (found->second == next) {
            ++next;
        } else {
            // The spliced node goes before next without invalidating it, so next still marks the
            // first record not yet placed.
            records_.splice(next, records_, found->second);
        }
    }
}

clsFavorite* FavoriteCollection::find(std::string_view address) {
    const auto found = index_.find(upperAscii(address));
    // The pointer is to the list node and stays valid until that record is removed.
    return found == index_.end() ? nullptr : &*found->second;
}

const clsFavorite* FavoriteCollection::find(std::string_view address) const {
    const auto found = index_.find(upperAscii(address));
    return found == index_.end() ? nullptr : &*found->second;
}

void FavoriteCollection::clear() {
    index_.clear();
    records_.clear();
}

}  // namespace fernshade
