// Presence by paging: which chosen phone to page next, when an absent phone is
// tried again, and what a pass reports. A page asks one phone by its address,
// so the phone need not be discoverable. A present phone answers a page within
// about 0.1-2.6 s; an absent one costs the whole page timeout (about 5 s),
// during which no other phone can be paged. The rules below keep a present
// phone in every pass across such gaps.
//
// Pure logic with time passed in: no clock, no thread, no lock. PagingService
// runs it on threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bluetooth/wcl.h"

namespace fernshade {

enum class PageResult {
    Present,    // the phone answered
    Absent,     // the page timed out or was refused
    RadioGone,  // there is no radio to page with (unplugged, switched off)
};

// The port that pages. One call at a time; it blocks until the phone answered
// or the page failed.
class Pager {
public:
    virtual ~Pager() = default;
    // `address` as formatDeviceAddress writes it.
    virtual PageResult page(const std::string& address) = 0;
};

using PagingInstant = std::chrono::steady_clock::time_point;

// The schedule's times, taken from the sender's options.
struct PagingTimes {
    // A pass comes this often, and a present phone is paged at most this often.
    std::chrono::milliseconds passInterval{1000};
    // While some chosen phone is present, an absent phone is paged again this
    // long after its last page ended, so that the present phones keep the
    // radio; while none is, absent phones are paged back to back. This is also
    // how often a vanished radio is looked for. A phone whose page fails
    // within answerLifetime of its last answer is tried again without this
    // wait: pages lost to interference should not cost a long gap.
    std::chrono::milliseconds absentRetry{7000};
    // A phone's last answer stops counting after this long without a new one:
    // the bound for a page that never ends. Below about 10 s a present phone
    // would drop out while the radio spends 5 s on another phone's failing page.
    std::chrono::milliseconds answerLifetime{20000};

    // passInterval = passIntervalSeconds, absentRetry = absentRetryPasses
    // intervals, answerLifetime = passTimeLimitSeconds; a 0 counts as 1.
    // rememberPasses, pagesAtOnce and inquiryEachPass play no part: a phone
    // counts until its own page fails, pages go one at a time, and an inquiry
    // would hold up paging for seconds.
    static PagingTimes fromOptions(const wcl::ProximityOptions& options);
};

// What a pass reports.
struct SeenPhones {
    std::vector<std::string> addresses;  // the target texts as given, in target order
    // The radio vanished: `addresses` are the phones seen just before, kept
    // as they were until the radio answers again.
    bool radioGone = false;
};

class PagingSchedule {
public:
    explicit PagingSchedule(PagingTimes times = {}) : times_(times) {}

    void setTimes(const PagingTimes& times) { times_ = times; }
    const PagingTimes& times() const { return times_; }

    // The chosen phones, in order. Texts that are no device address are left
    // out; one address given twice (another letter case or separator) counts
    // once, under its first text. Phones kept from the old list keep what is
    // known about them; new ones are paged before any phone already known,
    // except that a present phone has its turn between two pages of others.
    void setTargets(const std::vector<std::string>& addresses);
    std::size_t targetCount() const { return targets_.size(); }

    // A new run of the sender, which only starts on a working radio. A phone
    // last known present counts as present until its first page of this run
    // ends, and these phones are paged first: a sender stopped and started
    // again (around the settings dialog) does not drop a phone that is there.
    void beginRun(PagingInstant now);

    // The phone to page now, marked as under way; empty while a page is under
    // way or when nothing is due.
    std::optional<std::string> startNextPage(PagingInstant now);
    // When startNextPage will next give a phone; empty while a page is under
    // way or when there is no phone to page.
    std::optional<PagingInstant> nextDue() const;
    // The end of the page under way; a result for any other address is ignored.
    // The page's phone may have left the targets meanwhile. True when the
    // page took the phone into the passes or out of them: news worth a pass
    // at once rather than at the next regular one, up to a pass interval
    // later (a returning user is waiting for it; so is the lock delay).
    bool finishPage(const std::string& address, PageResult result, PagingInstant now);
    bool pageUnderWay() const { return underWay_.has_value(); }

    // The phones seen recently: answered their last page, that answer not
    // older than answerLifetime. A phone stays in while its next page runs,
    // until that page fails: dropping it earlier would let one page lost to
    // interference look like a phone gone for 5 s. While the radio is gone:
    // the phones of the last pass before it went, flagged.
    SeenPhones pass(PagingInstant now) const;

private:
    enum class Known { Unpaged, Present, Absent };
    struct Target {
        std::string text;     // as given: reported in passes
        std::string address;  // normalized: handed to the pager
        Known known = Known::Unpaged;
        bool recheckFirst = false;  // present when the run began, not paged since
        bool owed = false;          // present, not paged since the last page of another kind
        bool retrySoon = false;     // was present until its last page failed
        PagingInstant lastStart{};
        PagingInstant lastEnd{};
        PagingInstant answeredAt{};
    };
    struct Candidate {
        int rank;
        PagingInstant due;
    };

    Target* find(const std::string& address);
    std::optional<Candidate> candidate(const Target& target, bool presentOwed, bool somePresent) const;
    bool anyPresentOwed() const;
    bool anyPresent() const;
    // Failed its last page less than answerLifetime after its last answer.
    bool lostLately(const Target& target) const;
    bool answerCounts(const Target& target, PagingInstant now) const;
    // In the pass at `now`.
    bool counted(const Target& target, PagingInstant now) const;
    void radioReturned(PagingInstant now);

    PagingTimes times_;
    std::vector<Target> targets_;
    std::optional<std::string> underWay_;
    bool radioGone_ = false;
    PagingInstant radioGoneAt_{};
    std::vector<std::string> frozen_;  // normalized addresses seen when the radio went
};

}  // namespace fernshade
