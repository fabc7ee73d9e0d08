// The chosen phones' presence as the protection engine asks for it, over the
// polling of the Bluetooth layer.
#pragma once

#include <functional>
#include <string>

#include "bluetooth/presence_polling.h"
#include "bluetooth/wcl.h"
#include "engine/engine_ports.h"
#include "phones/favorite.h"

namespace fernshade {

// The chosen phones as the presence test sees them.
class ChosenPhones final : public FavoriteAddresses {
public:
    explicit ChosenPhones(const FavoriteCollection& favorites) : favorites_(favorites) {}
    bool empty() const override { return favorites_.empty(); }
    bool isFavoriteAddress(const std::string& address) const override;

private:
    const FavoriteCollection& favorites_;
};

// Made with the program and bound once the Bluetooth layer is up; until then
// it has no search to start or stop.
class PhonePresence final : public PresencePort, private wcl::PageListener {
public:
    // `searchCannotStart` is called when a search cannot be started; it may
    // end the program.
    PhonePresence(const FavoriteCollection& favorites, std::function<void()> searchCannotStart)
        : favorites_(favorites), searchCannotStart_(std::move(searchCannotStart)) {}

    // Every pass of `sender` after this is news for awaitingPass, whatever it holds.
    void bind(PresencePolling& polling, wcl::ProximitySender& sender);
    // Where the sender's pages go, from its next start; set before bind. It
    // must outlive the sender.
    void setPageHistory(PageHistoryPort* history) { history_ = history; }

    int isPhoneNear() override;
    // The sender pages the chosen phones by address, so they are its targets.
    void startPhoneSearch() override;
    void stopPhoneSearch() override;
    bool hasChosenPhones() const override { return !favorites_.empty(); }
    bool awaitingPass() const override { return awaitingPass_; }

private:
    void pageEnded(const wcl::PageReport& page) override;

    const FavoriteCollection& favorites_;
    PageHistoryPort* history_ = nullptr;
    std::function<void()> searchCannotStart_;
    PresencePolling* polling_ = nullptr;
    wcl::ProximitySender* sender_ = nullptr;
    bool awaitingPass_ = false;
};

}  // namespace fernshade
