/*
 * Adapts the Bluetooth layer's polling to the engine's presence questions. After bind,
 * startPhoneSearch hands the chosen addresses to the history and the sender, and isPhoneNear asks
 * the polling. A near answer opens a wait that the sender's next pass clears.
 */
#include "bluetooth/phone_presence.h"

#include "bluetooth/phone_targets.h"

namespace fernshade {

bool ChosenPhones::isFavoriteAddress(const std::string& address) const {
    bool found = false;
    for (const clsFavorite& favorite : favorites_) found = sameAddress(address, favorite.sFavoriteAddress) || found;
    return found;
}

void PhonePresence::bind(PresencePolling& polling, wcl::ProximitySender& sender) {
    polling_ = &polling;
    sender_ = &sender;
    // The sender gets this listener only when a history was set before bind; pageEnded relies on
    // that, since it uses history_ without a check.
    if (history_) sender.setPageListener(this);
    // The wrapper keeps the handler installed before bind and calls it after clearing the flag; a
    // handler set on the sender later replaces the wrapper.
    sender.OnDevicesFound = [this, handler = sender.OnDevicesFound](const wcl::DeviceList& devices) {
        awaitingPass_ = false;
        if (handler) handler(devices);
    };
}

int PhonePresence::isPhoneNear() {
    if (!polling_) return 0;
    const int answer = polling_->isPhoneNear();
    if (answer == 1) awaitingPass_ = true;
    return answer;
}

void PhonePresence::startPhoneSearch() {
    if (!polling_) return;
    std::vector<std::string> phones = chosenPhoneAddresses(favorites_);
    if (history_) history_->setPhones(phones);
    sender_->setTargets(std::move(phones));
    if (!polling_->startPhoneSearch() && searchCannotStart_) searchCannotStart_();
}

void PhonePresence::pageEnded(const wcl::PageReport& page) {
    history_->recordPage(page.address, page.answered, page.took, page.endedAt);
}

void PhonePresence::stopPhoneSearch() {
    if (polling_) polling_->stopPhoneSearch();
}

}  // namespace fernshade
