// The chosen phones as the proximity sender's targets.
#pragma once

#include <string>
#include <vector>

#include "phones/favorite.h"

namespace fernshade {

// The address of every record, in collection order, records marked deleted
// included: the presence test still counts them until the dialog settles them.
std::vector<std::string> chosenPhoneAddresses(const FavoriteCollection& favorites);

}  // namespace fernshade
