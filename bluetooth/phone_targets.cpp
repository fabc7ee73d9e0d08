/*
 * Lists the sender's targets straight from the favorites, one address per record, keeping order,
 * duplicates and deleted records.
 */
#include "bluetooth/phone_targets.h"

namespace fernshade {

std::vector<std::string> chosenPhoneAddresses(const FavoriteCollection& favorites) {
    std::vector<std::string> addresses;
    addresses.reserve(favorites.size());
    for (const clsFavorite& favorite : favorites) addresses.push_back(favorite.sFavoriteAddress);
    return addresses;
}

}  // namespace fernshade
