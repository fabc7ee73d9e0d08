// PagingService on its real threads, driven through a ProximitySender as the
// program drives it, with a pager whose pages the test can hold open.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "bluetooth/paging_service.h"
#include "bluetooth/phone_targets.h"
#include "bluetooth/wcl.h"
#include "tests/unit/bluetooth_test_support.h"

namespace fernshade {
namespace {

using namespace std::chrono_literals;

// kAnna and kBen differ only in their last byte; some tests spell kAnna's address in lower case to
// show that targets match regardless of case.
const std::string kAnna = "00:1A:7D:DA:71:13";
const std::string kBen = "00:1A:7D:DA:71:14";

// A Pager double that records every address paged and answers from state the test sets. While
// held, each page() call blocks inside until hold(false), so a test can keep a page under way. One
// mutex guards all of its state, and one condition variable serves both the gate and waitForPages.
class GatedPager final : public Pager {
public:
    // The address is recorded and waiters are woken before the gate, so waitForPages counts a page
    // that has started even while it is still held.
    PageResult page(const std::string& address) override {
        std::unique_lock lock(mutex_);
        pages_.push_back(address);
        changed_.notify_all();
        // The predicate rechecks holding_, so wakeups caused by other pages starting do not
        // release a held page.
        changed_.wait(lock, [&] { return !holding_; });
        // The outcome is read after the gate opens, so setters called during a hold decide it. The
        // order matters: a failing address throws even with the radio off, no radio gives
        // RadioGone before range is consulted, and only then does range decide Present or Absent.
        if (failing_.count(address)) throw std::runtime_error("the driver refused the page");
        if (!radio_) return PageResult::RadioGone;
        return inRange_.count(address) ? PageResult::Present : PageResult::Absent;
    }

    // Replaces the whole set; this applies to every page that has not yet passed the gate.
    void setInRange(std::set<std::string> phones) {
        std::lock_guard lock(mutex_);
        inRange_ = std::move(phones);
    }
    void setFailing(std::set<std::string> phones) {
        std::lock_guard lock(mutex_);
        failing_ = std::move(phones);
    }
    void setRadio(bool present) {
        std::lock_guard lock(mutex_);
        radio_ = present;
    }
    // Notifies after the lock is released; the hold stays in force for later pages until
    // hold(false).
    void hold(bool on) {
        {
            std::lock_guard lock(mutex_);
            holding_ = on;
        }
        changed_.notify_all();
    }
    // The count is cumulative over the whole test, not counted from this call, so callers wanting
    // more pages pass the current size plus the extra. Returns false after 10 seconds.
    bool waitForPages(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return pages_.size() >= count; });
    }
    // Returns a copy taken under the lock, so callers can scan it while pages go on.
    std::vector<std::string> pages() const {
        std::lock_guard lock(mutex_);
        return pages_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> inRange_;
    std::set<std::string> failing_;
    std::vector<std::string> pages_;
    bool radio_ = true;
    bool holding_ = false;
};

// A backend whose sender runs on the paging service; nothing else of it is used.
class PagingBackend final : public wcl::RadioBackend {
public:
    explicit PagingBackend(PagingService& service) : service_(service) {}
    // Reports exactly one radio, so the sender's start has a radio to use.
    long enumerateRadios(wcl::RadioList& list) override {
        list.add(wcl::Radio{wcl::kStackMicrosoft});
        return wcl::kSuccess;
    }
    long prepareDiscovery(const wcl::Radio&) override { return wcl::kErrorNotSupported; }
    std::optional<wcl::DeviceList> runDiscovery(const wcl::Radio&, std::uint8_t, const wcl::StopSignal&) override {
        return std::nullopt;
    }
    // Always succeeds, so start() reaches runProximity.
    long prepareProximity(const wcl::ProximityOptions&, const wcl::Radio&, const wcl::Radio&) override {
        return wcl::kSuccess;
    }
    wcl::DeviceList runSearchPass(const wcl::ProximityOptions&, const wcl::StopSignal&) override { return {}; }
    std::chrono::milliseconds passInterval(const wcl::ProximityOptions&) override { return 10ms; }
    // Hands the whole run, including the stop signal, to the service on whatever thread the sender
    // calls this from.
    void runProximity(const wcl::ProximityOptions& options, const wcl::ProximityTargets& targets,
                      wcl::PassSink& sink, const wcl::StopSignal& stop) override {
        service_.runProximity(options, targets, sink, stop);
    }

private:
    PagingService& service_;
};

// Millisecond pass and retry intervals keep the tests fast; answerLifetime is 120 seconds, longer
// than any wait in these tests.
PagingTimes quickTimes() {
    PagingTimes times;
    times.passInterval = 10ms;
    times.absentRetry = 30ms;
    times.answerLifetime = 120s;
    return times;
}

// Copies the addresses in list order, from index 0 to count()-1; an empty list gives an empty
// vector.
std::vector<std::string> addressesOf(const wcl::DeviceList& list) {
    std::vector<std::string> out;
    for (long i = 0; i < list.count(); ++i) out.push_back(list.item(i).address);
    return out;
}

class PagingServiceTest : public ::testing::Test {
protected:
    PagingServiceTest() {
        // Runs when the test drains ui, so it touches passes and radioGoneFlags without locks.
        // Each pass adds one entry to both, which keeps radioGoneFlags[i] paired with passes[i],
        // and radioGone() is read at the moment of raising.
        sender.OnDevicesFound = [this](const wcl::DeviceList& devices) {
            passes.push_back(addressesOf(devices));
            radioGoneFlags.push_back(sender.radioGone());
        };
    }

    // Runs the UI thread's queue until the last pass raised satisfies `wanted`.
    template <typename Wanted>
    bool raiseUntil(Wanted wanted) {
        // Each round waits up to 100 ms for queued work and drains all of it, then tests only the
        // newest pass. A matching pass followed by another in the same drain does not count.
        // Returns false after 10 seconds.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            ui.waitForPending(1, 100ms);
            ui.drain();
            if (!passes.empty() && wanted(passes.back())) return true;
        }
        return false;
    }

    // Declared so that each outlives what uses it.
    GatedPager pager;
    PagingService service{pager, quickTimes()};
    PagingBackend backend{service};
    testing::ManualDispatcher ui;
    wcl::ProximitySender sender{backend, ui};
    // One entry per raised pass, in the order raised.
    std::vector<std::vector<std::string>> passes;
    std::vector<bool> radioGoneFlags;
};

using Addresses = std::vector<std::string>;

TEST_F(PagingServiceTest, TheSenderPagesItsTargetsAndRaisesThePhonesThatAnswer) {
    pager.setInRange({kAnna});
    // The test requires the lower-case kAnna to be kept and raised as given, while the pager only
    // ever sees kAnna or kBen, and never "rubbish".
    sender.setTargets({"00:1a:7d:da:71:13", kBen, "rubbish"});
    EXPECT_EQ(sender.targets(), (Addresses{"00:1a:7d:da:71:13", kBen, "rubbish"}));
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    ASSERT_TRUE(raiseUntil([](const Addresses& p) { return p == Addresses{"00:1a:7d:da:71:13"}; }));
    // Three started pages means the run has gone past its first page of each target before stop.
    ASSERT_TRUE(pager.waitForPages(3));
    sender.stop();

    const auto pages = pager.pages();
    EXPECT_NE(std::find(pages.begin(), pages.end(), kAnna), pages.end());
    EXPECT_NE(std::find(pages.begin(), pages.end(), kBen), pages.end());
    for (const std::string& page : pages) EXPECT_TRUE(page == kAnna || page == kBen) << page;
    // Empty passes are allowed because passes can be raised before kAnna's first answer.
    for (const Addresses& pass : passes) EXPECT_TRUE(pass.empty() || pass == Addresses{"00:1a:7d:da:71:13"});
    EXPECT_FALSE(sender.radioGone());
}

// kAnna is in range but every page to it throws. The test expects the message in the debug log,
// prefixed "page: ", and kAnna in no pass, while kBen is still raised.
TEST_F(PagingServiceTest, APageThatFailsIsAMissedPageAndIsToldToTheDebugLog) {
    testing::DebugLogRecorder debugLog;
    pager.setInRange({kAnna, kBen});
    pager.setFailing({kAnna});
    sender.setTargets({kAnna, kBen});
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    ASSERT_TRUE(raiseUntil([](const Addresses& p) { return p == Addresses{kBen}; }));
    EXPECT_TRUE(debugLog.waitFor("page: the driver refused the page"));
    sender.stop();
    for (const Addresses& pass : passes) EXPECT_EQ(std::count(pass.begin(), pass.end(), kAnna), 0);
}

TEST_F(PagingServiceTest, TargetsChangedWhileRunningAreTakenAtTheNextPass) {
    pager.setInRange({kAnna, kBen});
    sender.setTargets({kAnna});
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    ASSERT_TRUE(raiseUntil([](const Addresses& p) { return p == Addresses{kAnna}; }));
    sender.setTargets({kBen});
    // The newest pass must be exactly {kBen}, so kAnna has to drop out as well as kBen appear.
    EXPECT_TRUE(raiseUntil([](const Addresses& p) { return p == Addresses{kBen}; }));
    sender.stop();
}

TEST_F(PagingServiceTest, StopDoesNotWaitForThePageUnderWay) {
    pager.setInRange({kAnna});
    sender.setTargets({kAnna});
    // Held before start, so the very first page blocks inside page().
    pager.hold(true);
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    ASSERT_TRUE(pager.waitForPages(1));
    // The page never ends while held: a stop that waited for it would hang here.
    sender.stop();
    EXPECT_FALSE(sender.active());
    EXPECT_TRUE(service.pageUnderWay());
    // Whatever was queued, before or after the stop, must raise nothing once stopped.
    passes.clear();
    ui.drain();
    EXPECT_TRUE(passes.empty());

    // The page ends on its own and no further page follows while stopped.
    pager.hold(false);
    // Polls for about a second, in 1 ms steps, for the released page to finish.
    for (int i = 0; i < 1000 && service.pagesDone() == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(service.pagesDone(), 1u);
    // Gives the paging thread time for several 10 ms passes and 30 ms retries, so a page started
    // after the stop would show up in the count.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(pager.pages().size(), 1u);
    EXPECT_EQ(ui.pending(), 0u);

    // Its answer is kept: the next run's first pass already has the phone.
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    ASSERT_TRUE(ui.waitForPending(1));
    ui.drain();
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes.front(), Addresses{kAnna});
    sender.stop();
}

TEST_F(PagingServiceTest, AVanishedRadioReachesTheSenderAsFlaggedRepeatsOfTheLastPass) {
    pager.setInRange({kAnna});
    sender.setTargets({kAnna});
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    ASSERT_TRUE(raiseUntil([](const Addresses& p) { return p == Addresses{kAnna}; }));

    // Without a radio the range no longer matters; emptying it means an ordinary pass would raise
    // nothing, so a kAnna pass can only be a repeat.
    pager.setRadio(false);
    pager.setInRange({});
    ASSERT_TRUE(raiseUntil([&](const Addresses&) { return sender.radioGone(); }));
    EXPECT_EQ(passes.back(), Addresses{kAnna});
    // Every pass from the first flagged one on repeats Anna until the radio returns.
    const auto firstGone = std::find(radioGoneFlags.begin(), radioGoneFlags.end(), true) - radioGoneFlags.begin();
    // Its result is not asserted: the loop below checks however many passes arrived.
    raiseUntil([&](const Addresses&) { return passes.size() > static_cast<std::size_t>(firstGone) + 5; });
    for (std::size_t i = static_cast<std::size_t>(firstGone); i < passes.size(); ++i) {
        EXPECT_TRUE(radioGoneFlags[i]);
        EXPECT_EQ(passes[i], Addresses{kAnna});
    }

    pager.setRadio(true);
    // After the radio returns kAnna is out of range, so recovery shows as an unflagged, empty
    // pass.
    ASSERT_TRUE(raiseUntil([&](const Addresses& p) { return !sender.radioGone() && p.empty(); }));
    sender.stop();
    EXPECT_FALSE(sender.radioGone());
}

// Takes the sender's page reports on the paging thread.
class PageRecorder final : public wcl::PageListener {
public:
    // Locks because the paging thread appends while the test thread waits and reads.
    void pageEnded(const wcl::PageReport& page) override {
        std::lock_guard lock(mutex_);
        pages_.push_back(page);
        changed_.notify_all();
    }
    template <typename Wanted>
    bool waitFor(Wanted wanted) {
        std::unique_lock lock(mutex_);
        // The predicate sees the whole vector under the lock at each notification; returns false
        // after 10 seconds.
        return changed_.wait_for(lock, 10s, [&] { return wanted(pages_); });
    }
    std::vector<wcl::PageReport> pages() const {
        std::lock_guard lock(mutex_);
        return pages_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<wcl::PageReport> pages_;
};

// True if any report has both this address and this answered flag.
bool hasPage(const std::vector<wcl::PageReport>& pages, const std::string& address, bool answered) {
    return std::any_of(pages.begin(), pages.end(),
                       [&](const wcl::PageReport& p) { return p.address == address && p.answered == answered; });
}

TEST_F(PagingServiceTest, EveryEndedPageReachesThePageListenerButNoneWithoutARadio) {
    PageRecorder recorder;
    sender.setPageListener(&recorder);
    pager.setInRange({kAnna});
    sender.setTargets({kAnna, kBen});
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    // Waits until a report of each kind exists, then checks that no report ever contradicts the
    // pager's range.
    ASSERT_TRUE(recorder.waitFor([](const auto& pages) { return hasPage(pages, kAnna, true) && hasPage(pages, kBen, false); }));
    for (const wcl::PageReport& page : recorder.pages()) {
        EXPECT_FALSE(page.address == kAnna && !page.answered);
        EXPECT_FALSE(page.address == kBen && page.answered);
        EXPECT_GE(page.took.count(), 0);
        // endedAt must not precede the time read just before start().
        EXPECT_GE(page.endedAt, started);
    }

    // Without a radio the pages say nothing of the phones: none is reported.
    pager.setRadio(false);
    ASSERT_TRUE(raiseUntil([&](const Addresses&) { return sender.radioGone(); }));
    // Reports counted once the sender shows radioGone; the three further pages below all run
    // without a radio, so the count must not grow.
    const std::size_t reported = recorder.pages().size();
    ASSERT_TRUE(pager.waitForPages(pager.pages().size() + 3));
    sender.stop();
    EXPECT_EQ(recorder.pages().size(), reported);
}

TEST(PagingServiceNews, APhoneThatStartsToAnswerIsRaisedWithoutWaitingForTheNextPass) {
    GatedPager pager;
    PagingTimes times = quickTimes();
    // With an hour between passes, a second pass can only come from the service reacting to the
    // answer.
    times.passInterval = std::chrono::hours(1);
    PagingService service{pager, times};
    PagingBackend backend{service};
    testing::ManualDispatcher ui;
    std::vector<Addresses> passes;
    wcl::ProximitySender sender{backend, ui};
    sender.OnDevicesFound = [&](const wcl::DeviceList& devices) { passes.push_back(addressesOf(devices)); };

    pager.setInRange({kAnna});
    pager.hold(true);
    sender.setTargets({kAnna});
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    ASSERT_TRUE(pager.waitForPages(1));
    // The held page has no answer yet, so the first pass raised is empty.
    ASSERT_TRUE(ui.waitForPending(1));  // the run's first pass, before any answer
    ui.drain();
    ASSERT_EQ(passes, std::vector<Addresses>{Addresses{}});

    // The answer is raised now, not at the next pass an hour later.
    pager.hold(false);
    // Releasing the page must queue a new pass within waitForPending's wait.
    ASSERT_TRUE(ui.waitForPending(1));
    ui.drain();
    EXPECT_EQ(passes.back(), Addresses{kAnna});
    sender.stop();
}

TEST(PhoneTargets, AreEveryChosenPhoneInCollectionOrder) {
    FavoriteCollection favorites;
    // An empty collection gives no addresses.
    EXPECT_TRUE(chosenPhoneAddresses(favorites).empty());
    clsFavorite ben;
    ben.sFavoriteAddress = kBen;
    clsFavorite anna;
    anna.sFavoriteAddress = "00:1a:7d:da:71:13";
    anna.bDeleted = true;  // the presence test still counts it, so it is paged too
    ASSERT_TRUE(favorites.add(ben));
    ASSERT_TRUE(favorites.add(anna));
    // Order follows insertion, and the lower-case address is returned as stored.
    EXPECT_EQ(chosenPhoneAddresses(favorites), (Addresses{kBen, "00:1a:7d:da:71:13"}));
}

}  // namespace
}  // namespace fernshade
