/*
 * Keeps, under one mutex, each phone's pages and the silences between answers of any chosen phone.
 * recordPage trims a phone's pages by count and age and moves one shared silence marker. It closes
 * a silence into the kept list on each answer or on a paging pause. figures and longestSilence
 * read this state for the status window, and setPhones decides which phones keep pages.
 * sliderAdvice is plain arithmetic on the result.
 */
#include "bluetooth/presence_history.h"

#include <algorithm>
#include <cctype>

#include "bluetooth/device_address.h"
#include "engine/protection_engine.h"

namespace fernshade {

namespace {

constexpr std::size_t kSilencesKept = 1024;

// A device address as its number, so that "aa-bb-..." and "AA:BB:..." are one
// phone; other texts (never paged) as they are, upper case.
std::string phoneKey(const std::string& address) {
    if (const auto number = parseDeviceAddress(address)) return formatDeviceAddress(*number);
    std::string key = address;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace

PresenceHistory::Phone* PresenceHistory::find(const std::string& key) {
    for (Phone& phone : phones_)
        if (phone.key == key) return &phone;
    return nullptr;
}

const PresenceHistory::Phone* PresenceHistory::find(const std::string& key) const {
    for (const Phone& phone : phones_)
        if (phone.key == key) return &phone;
    return nullptr;
}

void PresenceHistory::setPhones(const std::vector<std::string>& addresses) {
    std::lock_guard lock(mutex_);
    std::vector<Phone> chosen;
    for (const std::string& address : addresses) {
        const std::string key = phoneKey(address);
        // A repeated address, in any spelling, is skipped. A known phone moves over with its pages
        // and takes the newest spelling as its text; phones left out are dropped with their pages.
        if (std::any_of(chosen.begin(), chosen.end(), [&](const Phone& p) { return p.key == key; })) continue;
        if (Phone* known = find(key)) {
            chosen.push_back(std::move(*known));
            chosen.back().text = address;
        } else {
            chosen.push_back(Phone{address, key, {}});
        }
    }
    phones_ = std::move(chosen);
}

std::vector<std::string> PresenceHistory::phones() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const Phone& phone : phones_) texts.push_back(phone.text);
    return texts;
}

void PresenceHistory::keepSilence(Silence silence) {
    if (silence.end <= silence.begin) return;
    const auto length = silence.end - silence.begin;
    while (!silences_.empty() && silences_.back().end - silences_.back().begin <= length) silences_.pop_back();
    silences_.push_back(silence);
    // Past kSilencesKept, the front one goes.
    if (silences_.size() > kSilencesKept) silences_.pop_front();
}

void PresenceHistory::recordPage(const std::string& address, bool answered, std::chrono::milliseconds took,
                                 PresenceInstant endedAt) {
    std::lock_guard lock(mutex_);
    Phone* phone = find(phoneKey(address));
    if (!phone) return;
    // took is clamped because below it is subtracted from endedAt to date the start of a missed
    // page.
    took = std::max(took, std::chrono::milliseconds{0});

    phone->pages.push_back(PageRecord{endedAt, answered, took});
    // Pages are trimmed by count and by age relative to this page's end, not to any clock.
    while (phone->pages.size() > kPagesPerPhone ||
           (!phone->pages.empty() && phone->pages.front().endedAt < endedAt - kRecentWindow))
        phone->pages.pop_front();

    // The sender was stopped in between: its pause is no silence of the phones.
    if (lastPage_ && endedAt - *lastPage_ > kPagingPause) {
        // An open silence ends at the last page before the pause, so the stopped time is not
        // counted.
        if (silenceSince_) keepSilence({*silenceSince_, *lastPage_});
        silenceSince_.reset();
    }
    // Example: with nothing open, a page that misses at 105 s after taking 5 s opens a silence at
    // 100 s. An answer at 112 s then keeps 100 to 112 s (12 s) and opens the next silence at 112
    // s. The marker is shared, so any chosen phone's answer ends it.
    if (answered) {
        if (silenceSince_) keepSilence({*silenceSince_, endedAt});
        silenceSince_ = endedAt;
    } else if (!silenceSince_) {
        silenceSince_ = endedAt - took;
    }
    if (!lastPage_ || endedAt > *lastPage_) lastPage_ = endedAt;
    while (!silences_.empty() && silences_.front().end <= endedAt - kSilenceWindow) silences_.pop_front();
}

std::optional<PhoneFigures> PresenceHistory::figures(const std::string& address, PresenceInstant now) const {
    std::lock_guard lock(mutex_);
    const Phone* phone = find(phoneKey(address));
    if (!phone) return std::nullopt;
    PhoneFigures figures;
    figures.address = phone->text;
    if (!phone->pages.empty()) figures.heard = phone->pages.back().answered ? PhoneHeard::Near : PhoneHeard::Away;
    for (auto it = phone->pages.rbegin(); it != phone->pages.rend(); ++it) {
        if (it->answered) {
            figures.lastAnswerAt = it->endedAt;
            figures.lastAnswerTook = it->took;
            break;
        }
    }
    for (const PageRecord& page : phone->pages) {
        // Only pages in (now − 10 min, now] count; pages that ended after now are left out.
        if (page.endedAt <= now - kRecentWindow || page.endedAt > now) continue;
        figures.recentPages.push_back(page);
        ++(page.answered ? figures.answeredRecently : figures.missedRecently);
    }
    return figures;
}

std::optional<std::chrono::milliseconds> PresenceHistory::longestSilence(PresenceInstant now) const {
    std::lock_guard lock(mutex_);
    if (!lastPage_) return std::nullopt;
    const PresenceInstant windowBegin = now - kSilenceWindow;
    auto inWindow = [&](PresenceInstant begin, PresenceInstant end) {
        end = std::min(end, now);
        begin = std::max(begin, windowBegin);
        return end > begin ? end - begin : PresenceInstant::duration::zero();
    };
    PresenceInstant::duration longest{0};
    for (const Silence& silence : silences_) longest = std::max(longest, inWindow(silence.begin, silence.end));
    // The open silence counts only up to the last page, not up to now, and every span is clipped
    // to the hour before now.
    if (silenceSince_) longest = std::max(longest, inWindow(*silenceSince_, *lastPage_));
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}

std::optional<PresenceInstant> PresenceHistory::lastPageAt() const {
    std::lock_guard lock(mutex_);
    return lastPage_;
}

SliderAdvice sliderAdvice(std::chrono::milliseconds longestSilence, std::int32_t lockTimePhone) {
    using std::chrono::seconds;
    SliderAdvice advice;
    const seconds delay{lockDelayTicksFor(lockTimePhone)};
    // The delay is in whole seconds and the silence in ms. Example: a 10 s delay with an 8.5 s
    // silence leaves 1.5 s, under the 2 s margin, so advice is needed.
    advice.tooClose = delay - longestSilence < kSliderMargin;
    if (!advice.tooClose) return advice;
    // Positions 0 to 9 grow with the position; 10 repeats a middle delay.
    for (std::int32_t position = 0; position <= 9; ++position) {
        const seconds candidate{lockDelayTicksFor(position)};
        if (candidate - longestSilence >= kSliderMargin) {
            advice.position = position;
            advice.positionSeconds = lockDelayTicksFor(position);
            break;
        }
    }
    return advice;
}

}  // namespace fernshade
