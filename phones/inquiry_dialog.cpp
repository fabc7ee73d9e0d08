/*
 * Holds the dialog's state and passes every change on to the optional view, so the dialog works
 * without a window and its getters report what is shown. A search runs on the timer: startSearch
 * sets kStartPending and starts the timer, the first tick asks the services for a discovery and
 * sets kRunning, and the InquiryPort callbacks set kEnded or kFailed, which the next tick turns
 * into endSearch. Add and Remove only mark records in the shared FavoriteCollection; Apply and OK
 * write the marks through applyFavorites, and Cancel undoes them through cancelFavorites and
 * restores the remembered order.
 */
#include "phones/inquiry_dialog.h"

#include "phones/device_class.h"
#include "phones/favorites_store.h"

namespace fernshade {

InquiryDialog::InquiryDialog(FavoriteCollection& favorites, fs::path favoritesFile,
                             InquiryServices& services, InquiryView* view)
    : favorites_(favorites), favoritesFile_(std::move(favoritesFile)), services_(services), view_(view) {
    // With no view yet attached, only progressShown_ records the value.
    showProgress(kProgressMin);
    dialogInitialized = false;
}

void InquiryDialog::activate() {
    visible_ = true;
    // Repeated activations while open change nothing more; only the first after construction, OK
    // or Cancel rebuilds the lists and starts a search. Apply does not reset the flag.
    if (dialogInitialized) return;
    dialogInitialized = true;
    clearRows(InquiryList::Found);
    clearRows(InquiryList::Favorites);
    enable(InquiryButton::Apply, false);
    enable(InquiryButton::Cancel, true);
    enable(InquiryButton::Ok, true);
    TurnOffButtons();
    // Remembered on opening, so Cancel can undo the moves that Add makes.
    rememberOrder();
    for (const clsFavorite& favorite : favorites_) {
        addRow(InquiryList::Favorites, {favorite.sFavoriteAddress, favorite.sFavoriteName, favorite.sCOD});
    }
    startSearch();
}

void InquiryDialog::inquiryClick() {
    clearRows(InquiryList::Found);
    TurnOffButtons();
    startSearch();
}

void InquiryDialog::startSearch() {
    inquiryState = kStartPending;
    setStatus(kPrepareInquiryText);
    showProgress(kProgressMin);
    // The bar shows 0 and then 1 at once, before the first tick.
    progressCounter = kProgressMin + 1;
    showProgress(progressCounter);
    setTimer(true);
}

void InquiryDialog::timerTick() {
    ++progressCounter;
    // The counter cycles through 0 to 99: after 99 it becomes 100, which resets it to 0.
    if (progressCounter >= kProgressMax) progressCounter = kProgressMin;
    showProgress(progressCounter);

    switch (inquiryState) {
    case kStartPending:
        setStatus(kInquiryWaitText);
        inquiryState = kRunning;
        // A request that is refused brings no result; waiting for one would
        // never end, so the search ends here as failed.
        if (!services_.doInquiry()) endSearch(kInquiryFailedText);
        break;
    // The callbacks only set the state; the status, progress and buttons change on the tick that
    // follows.
    case kEnded: endSearch(kInquiryDoneText); break;
    case kFailed: endSearch(kInquiryFailedText); break;
    default: break;
    }
}

void InquiryDialog::endSearch(const char* status) {
    setStatus(status);
    progressCounter = 0;
    showProgress(kProgressMin);
    TurnOnButtons();
    // Back at kStartPending, a late inquiryFailed does nothing, and a late inquiryDone is
    // overwritten by the next startSearch.
    inquiryState = kStartPending;
    setTimer(false);
}

void InquiryDialog::addInquiryDevice(const std::string& address, const std::string& name, std::int32_t cod) {
    // The number becomes its class text, so found rows hold the same kind of text as the
    // favourites.
    addRow(InquiryList::Found, {address, name, deviceClassName(cod)});
}

void InquiryDialog::inquiryDone() { inquiryState = kEnded; }

void InquiryDialog::inquiryFailed() {
    // Only a search under way can fail; a late error after the user started
    // nothing new changes nothing.
    if (inquiryState == kRunning) inquiryState = kFailed;
}

void InquiryDialog::addClick(std::optional<std::size_t> selectedFound) {
    // A missing selection or an index outside the found rows is ignored.
    if (!selectedFound || *selectedFound >= found_.size()) return;
    const DeviceRow row = found_[*selectedFound];
    clsFavorite* match = favorites_.find(row.address);
    // A phone marked removed is not a duplicate; it is restored instead, because add would refuse
    // its address.
    if (match && !match->bDeleted) {
        message(kDuplicatePhoneMessage);
        return;
    }
    if (match) {
        restoreFavorite(favorites_, row.address, row.name, row.classText);
        // Chosen again, it counts as added now: last, as the list shows it and
        // as Apply will write it.
        favorites_.moveToEnd(row.address);
    } else {
        clsFavorite favorite;
        favorite.sFavoriteAddress = row.address;
        favorite.sFavoriteName = row.name;
        favorite.sCOD = row.classText;
        // bModified without restoredFrom marks a new phone: Apply appends it and Cancel drops it.
        favorite.bModified = true;
        // match is null here, so no key holds this address and add succeeds.
        favorites_.add(std::move(favorite));
    }
    addRow(InquiryList::Favorites, row);
    enable(InquiryButton::Remove, true);
    enable(InquiryButton::Apply, true);
}

void InquiryDialog::removeClick(std::optional<std::size_t> selectedFavorite) {
    if (!selectedFavorite || *selectedFavorite >= favoriteRows_.size()) return;
    // Copied, because clearRows below empties favoriteRows_.
    const std::string address = favoriteRows_[*selectedFavorite].address;
    if (clsFavorite* favorite = favorites_.find(address)) favorite->bDeleted = true;

    // The list is rebuilt from the collection without removed phones. Apply is switched on here
    // only when some phone is still listed; with none, Remove is switched off.
    clearRows(InquiryList::Favorites);
    bool anyListed = false;
    for (const clsFavorite& favorite : favorites_) {
        if (favorite.bDeleted) continue;
        addRow(InquiryList::Favorites, {favorite.sFavoriteAddress, favorite.sFavoriteName, favorite.sCOD});
        enable(InquiryButton::Apply, true);
        anyListed = true;
    }
    if (!anyListed) enable(InquiryButton::Remove, false);
}

void InquiryDialog::applyClick() {
    // A failed write is reported, but the marks are settled anyway; the order is remembered
    // afterwards, so a later Cancel comes back to this state.
    if (!applyFavorites(favoritesFile_, favorites_)) message(kFavoritesNotSavedMessage);
    rememberOrder();
    enable(InquiryButton::Apply, false);
}

void InquiryDialog::okClick() {
    if (!applyFavorites(favoritesFile_, favorites_)) message(kFavoritesNotSavedMessage);
    // Cleared, so the next activation rebuilds the lists and searches again.
    dialogInitialized = false;
    hideWindow();
}

void InquiryDialog::cancelClick() {
    cancelFavorites(favorites_);
    // cancelFavorites drops added phones and unmarks the rest; arrange then moves restored phones
    // back from the end to their remembered places.
    favorites_.arrange(settledOrder_);
    dialogInitialized = false;
    hideWindow();
}

void InquiryDialog::rememberOrder() {
    settledOrder_.clear();
    // Stored as text: arrange finds each address without regard to letter case and skips those no
    // longer in the collection.
    for (const clsFavorite& favorite : favorites_) settledOrder_.push_back(favorite.sFavoriteAddress);
}

void InquiryDialog::TurnOffButtons() {
    enable(InquiryButton::Add, false);
    enable(InquiryButton::Remove, false);
    enable(InquiryButton::Inquiry, false);
}

void InquiryDialog::TurnOnButtons() {
    enable(InquiryButton::Add, true);
    enable(InquiryButton::Remove, true);
    enable(InquiryButton::Inquiry, true);
}

void InquiryDialog::setStatus(const std::string& text) {
    status_ = text;
    if (view_) view_->setStatus(text);
}

void InquiryDialog::showProgress(std::int32_t value) {
    progressShown_ = value;
    if (view_) view_->setProgress(value);
}

void InquiryDialog::clearRows(InquiryList list) {
    (list == InquiryList::Found ? found_ : favoriteRows_).clear();
    if (view_) view_->clearRows(list);
}

void InquiryDialog::addRow(InquiryList list, const DeviceRow& row) {
    (list == InquiryList::Found ? found_ : favoriteRows_).push_back(row);
    if (view_) view_->addRow(list, row);
}

void InquiryDialog::enable(InquiryButton button, bool on) {
    // The button's enum value is its index among the six entries of enabled_.
    enabled_[static_cast<std::size_t>(button)] = on;
    if (view_) view_->enableButton(button, on);
}

void InquiryDialog::setTimer(bool on) {
    timerOn_ = on;
    if (view_) view_->setTimer(on);
}

void InquiryDialog::message(const std::string& text) {
    if (view_) view_->showMessage(text);
}

void InquiryDialog::hideWindow() {
    visible_ = false;
    if (view_) view_->hide();
}

}  // namespace fernshade
