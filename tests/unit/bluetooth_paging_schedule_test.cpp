// The paging schedule in simulated time: a fake pager answers from a small
// world (which phones are in range, whether the radio is there) and says how
// long each page took; the simulation interleaves the passes a sender would
// raise with the pages, as PagingService does on its two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "bluetooth/device_address.h"
#include "bluetooth/paging_schedule.h"

namespace fernshade {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr auto kStart = PagingInstant{} + 100000s;

// Answers from the world at the moment the page begins.
class FakePager final : public Pager {
public:
    PageResult page(const std::string& address) override {
        pages.push_back(address);
        if (!radio) {
            lastDuration = radioGoneDuration;
            return PageResult::RadioGone;
        }
        if (inRange.count(address) && losePages > 0) {
            --losePages;
            lastDuration = absentDuration;
            return PageResult::Absent;
        }
        if (inRange.count(address)) {
            const auto custom = presentDurations.find(address);
            lastDuration = custom != presentDurations.end() ? custom->second : presentDuration;
            return PageResult::Present;
        }
        lastDuration = absentDuration;
        return PageResult::Absent;
    }

    std::set<std::string> inRange;
    bool radio = true;
    int losePages = 0;  // pages of phones in range that fail all the same
    milliseconds presentDuration = 1200ms;
    std::map<std::string, milliseconds> presentDurations;
    milliseconds absentDuration = 5120ms;
    milliseconds radioGoneDuration = 50ms;
    milliseconds lastDuration{};
    std::vector<std::string> pages;
};

struct PageRecord {
    std::string address;
    PagingInstant start;
    PagingInstant end;
    PageResult result;
};

struct PassRecord {
    PagingInstant at;
    SeenPhones seen;
    bool has(const std::string& text) const {
        return std::find(seen.addresses.begin(), seen.addresses.end(), text) != seen.addresses.end();
    }
};

class Simulation {
public:
    explicit Simulation(const wcl::ProximityOptions& options = {})
        : times(PagingTimes::fromOptions(options)), schedule(times) {}

    void targets(const std::vector<std::string>& addresses) { schedule.setTargets(addresses); }

    void beginRun() {
        schedule.beginRun(now);
        nextPass = now;
    }

    // Runs pages and passes until `duration` has gone by. A page that would end
    // later stays under way; the next call finishes it.
    void runFor(milliseconds duration) {
        const PagingInstant end = now + duration;
        for (;;) {
            if (!underWay) {
                if (auto address = schedule.startNextPage(now)) {
                    const PageResult result = pager.page(*address);
                    underWay = PageRecord{*address, now, now + pager.lastDuration, result};
                    continue;
                }
            }
            PagingInstant next = std::min(end, nextPass);
            if (underWay) {
                next = std::min(next, underWay->end);
            } else if (auto due = schedule.nextDue()) {
                next = std::min(next, std::max(*due, now));
            }
            now = next;
            if (underWay && now == underWay->end) {
                schedule.finishPage(underWay->address, underWay->result, now);
                pageLog.push_back(*underWay);
                underWay.reset();
            }
            if (now == nextPass) {
                passes.push_back(PassRecord{now, schedule.pass(now)});
                nextPass += times.passInterval;
            }
            if (now == end) return;
        }
    }

    // A page under way when the sender stops ends on its own.
    void finishPageUnderWay() {
        if (!underWay) return;
        now = std::max(now, underWay->end);
        schedule.finishPage(underWay->address, underWay->result, underWay->end);
        pageLog.push_back(*underWay);
        underWay.reset();
    }

    std::vector<PassRecord> passesFrom(PagingInstant from) const {
        std::vector<PassRecord> out;
        for (const PassRecord& pass : passes) {
            if (pass.at >= from) out.push_back(pass);
        }
        return out;
    }

    std::vector<PageRecord> pagesOf(const std::string& address) const {
        std::vector<PageRecord> out;
        for (const PageRecord& page : pageLog) {
            if (page.address == address) out.push_back(page);
        }
        return out;
    }

    PagingTimes times;
    PagingSchedule schedule;
    FakePager pager;
    PagingInstant now = kStart;
    PagingInstant nextPass = kStart;
    std::optional<PageRecord> underWay;
    std::vector<PageRecord> pageLog;
    std::vector<PassRecord> passes;
};

const std::string kAnna = "00:1A:7D:DA:71:13";
const std::string kBen = "00:1A:7D:DA:71:14";
const std::string kCara = "00:1A:7D:DA:71:15";

TEST(DeviceAddress, ParsesTheUsualFormsAndRejectsTheRest) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> value;
    };
    const Case cases[] = {
        {"00:1A:7D:DA:71:13", 0x001A7DDA7113ULL}, {"00:1a:7d:da:71:13", 0x001A7DDA7113ULL},
        {"00-1A-7D-DA-71-13", 0x001A7DDA7113ULL}, {"001A7DDA7113", 0x001A7DDA7113ULL},
        {"FF:FF:FF:FF:FF:FF", 0xFFFFFFFFFFFFULL}, {"00:1A-7D:DA:71:13", std::nullopt},
        {"00:1A:7D:DA:71", std::nullopt},         {"00:1A:7D:DA:71:13:", std::nullopt},
        {" 00:1A:7D:DA:71:13", std::nullopt},     {"00:1A:7D:DA:71:1G", std::nullopt},
        {"001A:7DDA7113", std::nullopt},          {"", std::nullopt},
        {"0:1A:7D:DA:71:13:", std::nullopt},      {"00.1A.7D.DA.71.13", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseDeviceAddress(c.text), c.value) << c.text;
    EXPECT_EQ(formatDeviceAddress(0x001A7DDA7113ULL), "00:1A:7D:DA:71:13");
    EXPECT_EQ(formatDeviceAddress(0xABCD00000000000FULL), "00:00:00:00:00:0F");  // bits above 48 ignored
}

TEST(PagingTimes, ComeFromTheSenderOptions) {
    const PagingTimes program = PagingTimes::fromOptions(wcl::ProximityOptions{});  // 20, 3, 1, False, 1, 7
    EXPECT_EQ(program.passInterval, 1s);
    EXPECT_EQ(program.absentRetry, 7s);
    EXPECT_EQ(program.answerLifetime, 20s);

    wcl::ProximityOptions slow;
    slow.passIntervalSeconds = 2;
    slow.rememberPasses = 4;
    slow.absentRetryPasses = 5;
    slow.passTimeLimitSeconds = 30;
    const PagingTimes two = PagingTimes::fromOptions(slow);
    EXPECT_EQ(two.passInterval, 2s);
    EXPECT_EQ(two.absentRetry, 10s);
    EXPECT_EQ(two.answerLifetime, 30s);

    // Zeros would make the passes spin and the answers expire at once.
    const PagingTimes zero = PagingTimes::fromOptions(wcl::ProximityOptions{0, 0, 0, false, 0, 0});
    EXPECT_EQ(zero.passInterval, 1s);
    EXPECT_EQ(zero.absentRetry, 1s);
    EXPECT_EQ(zero.answerLifetime, 1s);
}

TEST(PagingSchedule, TargetsAreAddressesOnceEachUnderTheirOwnText) {
    Simulation sim;
    sim.pager.inRange = {kAnna, kBen};
    sim.targets({"00:1a:7d:da:71:13", "not an address", "", "00-1A-7D-DA-71-13", "001A7DDA7114"});
    EXPECT_EQ(sim.schedule.targetCount(), 2u);
    sim.beginRun();
    sim.runFor(5s);
    ASSERT_FALSE(sim.passes.empty());
    // Passes carry the texts the program gave, so its letter-case-blind match finds them.
    EXPECT_EQ(sim.passes.back().seen.addresses, (std::vector<std::string>{"00:1a:7d:da:71:13", "001A7DDA7114"}));
    // The pager gets the one normalized form.
    for (const std::string& paged : sim.pager.pages) EXPECT_TRUE(paged == kAnna || paged == kBen) << paged;

    PagingSchedule empty;
    empty.setTargets({});
    empty.beginRun(kStart);
    EXPECT_FALSE(empty.startNextPage(kStart));
    EXPECT_FALSE(empty.nextDue());
    EXPECT_TRUE(empty.pass(kStart).addresses.empty());
}

TEST(PagingSchedule, APresentPhoneIsInEveryPassOnceItHasAnswered) {
    Simulation sim;
    sim.pager.inRange = {kAnna};
    sim.targets({kAnna});
    sim.beginRun();
    sim.runFor(60s);

    const PagingInstant answered = kStart + sim.pager.presentDuration;
    for (const PassRecord& pass : sim.passes) {
        EXPECT_EQ(pass.has(kAnna), pass.at >= answered) << (pass.at - kStart).count();
        EXPECT_FALSE(pass.seen.radioGone);
    }
    // Paged back to back but never more than once per pass interval.
    const auto pages = sim.pagesOf(kAnna);
    for (std::size_t i = 1; i < pages.size(); ++i) {
        EXPECT_GE(pages[i].start - pages[i - 1].start, sim.times.passInterval);
        EXPECT_LE(pages[i].start - pages[i - 1].end, sim.times.passInterval);
    }
    EXPECT_GE(pages.size(), 45u);
}

TEST(PagingSchedule, AbsentPhonesCostPagesButNeverHideAPresentOne) {
    // The worst present page against five absent phones, each failing page 5.12 s.
    Simulation sim;
    sim.pager.presentDuration = 2600ms;
    const std::vector<std::string> absent = {"AA:00:00:00:00:01", "AA:00:00:00:00:02", "AA:00:00:00:00:03",
                                             "AA:00:00:00:00:04", "AA:00:00:00:00:05"};
    std::vector<std::string> all = {kAnna};
    all.insert(all.end(), absent.begin(), absent.end());
    sim.pager.inRange = {kAnna};
    sim.targets(all);
    sim.beginRun();
    sim.runFor(300s);

    // New phones are paged in list order first, so Anna answers at once.
    ASSERT_FALSE(sim.pageLog.empty());
    EXPECT_EQ(sim.pageLog.front().address, kAnna);
    for (const PassRecord& pass : sim.passesFrom(kStart + 2600ms)) {
        EXPECT_TRUE(pass.has(kAnna)) << "missing at " << (pass.at - kStart).count();
        EXPECT_EQ(pass.seen.addresses.size(), 1u);
    }
    for (const std::string& phone : absent) {
        const auto pages = sim.pagesOf(phone);
        ASSERT_GE(pages.size(), 3u) << phone;  // still tried, at its own pace
        for (std::size_t i = 1; i < pages.size(); ++i) EXPECT_GE(pages[i].start - pages[i - 1].end, 7s) << phone;
    }
    // Between two failing pages, Anna had one of her own.
    for (std::size_t i = 1; i < sim.pageLog.size(); ++i) {
        if (sim.pageLog[i - 1].address != kAnna) {
            EXPECT_EQ(sim.pageLog[i].address, kAnna) << i;
        }
    }
}

TEST(PagingSchedule, APhoneThatLeavesDropsOutWhenItsPageFailsAndComesBack) {
    Simulation sim;
    sim.pager.inRange = {kAnna};
    sim.targets({kAnna});
    sim.beginRun();
    sim.runFor(20s);
    ASSERT_TRUE(sim.passes.back().has(kAnna));

    const PagingInstant left = sim.now;
    sim.pager.inRange.clear();
    sim.runFor(40s);
    const auto after = sim.passesFrom(left);
    const auto firstMissing =
        std::find_if(after.begin(), after.end(), [&](const PassRecord& p) { return !p.has(kAnna); });
    ASSERT_NE(firstMissing, after.end());
    // The page under way may still answer (up to 1.2 s); the next one fails
    // after 5.12 s; the pass after that is the first without her.
    EXPECT_LE(firstMissing->at - left, 1200ms + 5120ms + 1s);
    for (auto it = firstMissing; it != after.end(); ++it) EXPECT_FALSE(it->has(kAnna));
    // No phone is present, so the radio is hers: paged back to back.
    const auto failed = sim.pagesOf(kAnna);
    for (std::size_t i = 1; i < failed.size(); ++i) {
        if (failed[i].start >= left) {
            EXPECT_EQ(failed[i].start, failed[i - 1].end) << i;
        }
    }
    EXPECT_GE(std::count_if(failed.begin(), failed.end(),
                            [](const PageRecord& p) { return p.result == PageResult::Absent; }),
              7);

    const PagingInstant back = sim.now;
    sim.pager.inRange = {kAnna};
    sim.runFor(20s);
    const auto returned = sim.passesFrom(back);
    const auto firstSeen =
        std::find_if(returned.begin(), returned.end(), [&](const PassRecord& p) { return p.has(kAnna); });
    ASSERT_NE(firstSeen, returned.end());
    // The failing page under way (5.12 s), one present page, the next pass.
    EXPECT_LE(firstSeen->at - back, 5120ms + 1200ms + 1s);
    for (auto it = firstSeen; it != returned.end(); ++it) EXPECT_TRUE(it->has(kAnna));
}

// The longest run of passes without `phone`.
std::size_t longestGap(const std::vector<PassRecord>& passes, const std::string& phone) {
    std::size_t longest = 0, current = 0;
    for (const PassRecord& pass : passes) {
        current = pass.has(phone) ? 0 : current + 1;
        longest = std::max(longest, current);
    }
    return longest;
}

TEST(PagingSchedule, OneLostPageOfAPresentPhoneNeverLooksLikeFiveSecondsAway) {
    // Lost at every phase of Ben's cycle: Ben is away, his failing pages come in between.
    for (int phase = 0; phase < 13; ++phase) {
        Simulation sim;
        sim.pager.inRange = {kAnna};
        sim.targets({kAnna, kBen});
        sim.beginRun();
        sim.runFor(30s + std::chrono::seconds(phase));
        const PagingInstant lost = sim.now;
        sim.pager.losePages = 1;
        sim.runFor(40s);
        ASSERT_EQ(sim.pager.losePages, 0);
        // Out of the passes from the failure until the retry right after it
        // answers: fewer than the 5 passes of the fastest lock.
        const std::size_t gap = longestGap(sim.passesFrom(lost), kAnna);
        EXPECT_GE(gap, 1u) << phase;
        EXPECT_LE(gap, 2u) << phase;
    }
}

TEST(PagingSchedule, AbsentPhonesWaitOnlyWhileAnotherIsPresent) {
    // Anna alone: she answers, then misses page after page. Nothing else
    // wants the radio, so every retry follows at once.
    PagingSchedule alone;
    alone.setTargets({kAnna});
    alone.beginRun(kStart);
    ASSERT_EQ(alone.startNextPage(kStart), kAnna);
    alone.finishPage(kAnna, PageResult::Present, kStart + 1s);
    auto t = kStart + 1s;
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(alone.startNextPage(t), kAnna) << i;
        t += 5120ms;
        alone.finishPage(kAnna, PageResult::Absent, t);
        ASSERT_TRUE(alone.nextDue());
        EXPECT_LE(*alone.nextDue(), t) << i;
    }

    // Ben on the desk, Anna away: she is tried 7 s after each failing page.
    PagingSchedule shared;
    shared.setTargets({kAnna, kBen});
    shared.beginRun(kStart);
    ASSERT_EQ(shared.startNextPage(kStart), kAnna);
    shared.finishPage(kAnna, PageResult::Absent, kStart + 5120ms);
    ASSERT_EQ(shared.startNextPage(kStart + 5120ms), kBen);
    shared.finishPage(kBen, PageResult::Present, kStart + 6s);
    EXPECT_EQ(shared.nextDue(), kStart + 6120ms);  // Ben's next; Anna waits
    EXPECT_FALSE(shared.startNextPage(kStart + 6s));
    ASSERT_EQ(shared.startNextPage(kStart + 12120ms), kBen);  // due since 6.12 s
    shared.finishPage(kBen, PageResult::Present, kStart + 13s);
    ASSERT_EQ(shared.startNextPage(kStart + 13s), kAnna);
    shared.finishPage(kAnna, PageResult::Absent, kStart + 18120ms);
    ASSERT_EQ(shared.startNextPage(kStart + 18120ms), kBen);

    // Ben leaves too: once his page fails no phone is present, and the two
    // are paged back to back: Ben, who answered lately, first, then in turn.
    shared.finishPage(kBen, PageResult::Absent, kStart + 23240ms);
    ASSERT_EQ(shared.startNextPage(kStart + 23240ms), kBen);  // the retry at once after a first miss
    shared.finishPage(kBen, PageResult::Absent, kStart + 28360ms);
    ASSERT_EQ(shared.startNextPage(kStart + 28360ms), kBen);  // lost lately: before Anna
    shared.finishPage(kBen, PageResult::Absent, kStart + 33480ms);
    // Ben's last answer (13 s) is more than 20 s old: in turn now, and Anna's last page ended first.
    ASSERT_EQ(shared.startNextPage(kStart + 33480ms), kAnna);
    shared.finishPage(kAnna, PageResult::Absent, kStart + 38600ms);
    ASSERT_EQ(shared.startNextPage(kStart + 38600ms), kBen);
    shared.finishPage(kBen, PageResult::Absent, kStart + 43720ms);
    EXPECT_EQ(shared.startNextPage(kStart + 43720ms), kAnna);
}

TEST(PagingSchedule, APresentPhoneThatMissesPagesIsRetriedWithoutTheWaitButNotBeforeTheOthers) {
    PagingSchedule schedule;
    schedule.setTargets({kAnna, kBen});
    schedule.beginRun(kStart);
    ASSERT_EQ(schedule.startNextPage(kStart), kAnna);
    schedule.finishPage(kAnna, PageResult::Present, kStart + 1s);
    ASSERT_EQ(schedule.startNextPage(kStart + 1s), kBen);
    schedule.finishPage(kBen, PageResult::Present, kStart + 2s);
    ASSERT_EQ(schedule.startNextPage(kStart + 2s), kAnna);
    schedule.finishPage(kAnna, PageResult::Absent, kStart + 7120ms);
    // The first miss is retried at once, even before Ben's turn.
    ASSERT_EQ(schedule.startNextPage(kStart + 7120ms), kAnna);
    schedule.finishPage(kAnna, PageResult::Absent, kStart + 12240ms);
    // The second: Ben first, whose answer must stay fresh, then Anna at once.
    ASSERT_EQ(schedule.startNextPage(kStart + 12240ms), kBen);
    schedule.finishPage(kBen, PageResult::Present, kStart + 13s);
    EXPECT_EQ(schedule.nextDue(), kStart + 12240ms);
    ASSERT_EQ(schedule.startNextPage(kStart + 13s), kAnna);
    schedule.finishPage(kAnna, PageResult::Absent, kStart + 18120ms);
    ASSERT_EQ(schedule.startNextPage(kStart + 18120ms), kBen);
    schedule.finishPage(kBen, PageResult::Present, kStart + 19s);
    ASSERT_EQ(schedule.startNextPage(kStart + 19s), kAnna);
    schedule.finishPage(kAnna, PageResult::Absent, kStart + 24120ms);
    // More than 20 s without an answer from her: gone, she waits her 7 s.
    ASSERT_EQ(schedule.startNextPage(kStart + 24120ms), kBen);
    schedule.finishPage(kBen, PageResult::Present, kStart + 25s);
    EXPECT_EQ(schedule.nextDue(), kStart + 25120ms);
    ASSERT_EQ(schedule.startNextPage(kStart + 25120ms), kBen);
    schedule.finishPage(kBen, PageResult::Present, kStart + 26s);
    EXPECT_FALSE(schedule.startNextPage(kStart + 26s));
    ASSERT_EQ(schedule.startNextPage(kStart + 31120ms), kBen);  // due since 26.12 s
    schedule.finishPage(kBen, PageResult::Present, kStart + 32s);
    EXPECT_EQ(schedule.startNextPage(kStart + 32s), kAnna);
}

TEST(PagingSchedule, APageEndingSaysWhenAPhoneJoinsOrLeavesThePasses) {
    PagingSchedule schedule;
    schedule.setTargets({kAnna, kBen});
    schedule.beginRun(kStart);
    ASSERT_EQ(schedule.startNextPage(kStart), kAnna);
    EXPECT_TRUE(schedule.finishPage(kAnna, PageResult::Present, kStart + 1s));  // new in the passes
    ASSERT_EQ(schedule.startNextPage(kStart + 1s), kBen);
    EXPECT_FALSE(schedule.finishPage(kBen, PageResult::Absent, kStart + 6s));
    ASSERT_EQ(schedule.startNextPage(kStart + 6s), kAnna);
    EXPECT_FALSE(schedule.finishPage(kAnna, PageResult::Present, kStart + 7s));  // was there already
    EXPECT_FALSE(schedule.finishPage(kAnna, PageResult::Present, kStart + 7s));  // no page under way
    ASSERT_EQ(schedule.startNextPage(kStart + 8s), kAnna);
    EXPECT_TRUE(schedule.finishPage(kAnna, PageResult::Absent, kStart + 13s));  // gone
    ASSERT_EQ(schedule.startNextPage(kStart + 13s), kAnna);
    EXPECT_TRUE(schedule.finishPage(kAnna, PageResult::Present, kStart + 14s));  // back
    ASSERT_EQ(schedule.startNextPage(kStart + 15s), kBen);
    EXPECT_FALSE(schedule.finishPage(kBen, PageResult::Absent, kStart + 20120ms));

    // A phone that stayed in the passes while the radio was gone is no news.
    ASSERT_EQ(schedule.startNextPage(kStart + 20120ms), kAnna);
    EXPECT_FALSE(schedule.finishPage(kAnna, PageResult::RadioGone, kStart + 20120ms));
    ASSERT_EQ(schedule.startNextPage(kStart + 27120ms), kAnna);
    EXPECT_FALSE(schedule.finishPage(kAnna, PageResult::Present, kStart + 28s));
    // One that stayed in them and then fails its page is.
    PagingSchedule alone;
    alone.setTargets({kAnna});
    alone.beginRun(kStart);
    ASSERT_EQ(alone.startNextPage(kStart), kAnna);
    EXPECT_TRUE(alone.finishPage(kAnna, PageResult::Present, kStart + 1s));
    ASSERT_EQ(alone.startNextPage(kStart + 1s), kAnna);
    EXPECT_FALSE(alone.finishPage(kAnna, PageResult::RadioGone, kStart + 1s));
    ASSERT_EQ(alone.startNextPage(kStart + 8s), kAnna);
    EXPECT_TRUE(alone.finishPage(kAnna, PageResult::Absent, kStart + 13120ms));
}

TEST(PagingSchedule, APhoneCountsWhileItsNextPageRunsUntilItsAnswerLapses) {
    PagingSchedule schedule;
    schedule.setTargets({kAnna});
    schedule.beginRun(kStart);
    ASSERT_EQ(schedule.startNextPage(kStart), kAnna);
    EXPECT_FALSE(schedule.startNextPage(kStart));  // one page at a time
    EXPECT_FALSE(schedule.nextDue());
    EXPECT_TRUE(schedule.pass(kStart + 500ms).addresses.empty());  // no answer yet
    schedule.finishPage(kAnna, PageResult::Present, kStart + 1s);

    // A page that hangs: the old answer counts for its lifetime, then lapses.
    ASSERT_EQ(schedule.startNextPage(kStart + 2s), kAnna);
    EXPECT_EQ(schedule.pass(kStart + 10s).addresses, std::vector<std::string>{kAnna});
    EXPECT_EQ(schedule.pass(kStart + 21s).addresses, std::vector<std::string>{kAnna});
    EXPECT_TRUE(schedule.pass(kStart + 21001ms).addresses.empty());
    schedule.finishPage(kBen, PageResult::Present, kStart + 22s);  // not the page under way: ignored
    EXPECT_TRUE(schedule.pageUnderWay());
    schedule.finishPage(kAnna, PageResult::Present, kStart + 23s);
    EXPECT_FALSE(schedule.pageUnderWay());
    EXPECT_EQ(schedule.pass(kStart + 23s).addresses, std::vector<std::string>{kAnna});

    // A failing page takes her out at once.
    ASSERT_EQ(schedule.startNextPage(kStart + 24s), kAnna);
    schedule.finishPage(kAnna, PageResult::Absent, kStart + 29s);
    EXPECT_TRUE(schedule.pass(kStart + 29s).addresses.empty());
}

TEST(PagingSchedule, AVanishedRadioFreezesThePassesFlaggedUntilItAnswersAgain) {
    Simulation sim;
    sim.pager.inRange = {kAnna};
    sim.targets({kAnna, kBen});
    sim.beginRun();
    sim.runFor(20s);
    ASSERT_EQ(sim.passes.back().seen.addresses, std::vector<std::string>{kAnna});

    // Unplugged: the page under way fails at once, later ones find no radio.
    const PagingInstant unplugged = sim.now;
    sim.pager.radio = false;
    sim.runFor(60s);
    const auto gone = sim.passesFrom(unplugged + 6s);
    ASSERT_FALSE(gone.empty());
    for (const PassRecord& pass : gone) {
        EXPECT_TRUE(pass.seen.radioGone);
        EXPECT_EQ(pass.seen.addresses, std::vector<std::string>{kAnna});  // not absent, not Ben
    }
    // The radio is looked for every 7 s, not paged back to back.
    std::size_t probes = 0;
    for (const PageRecord& page : sim.pageLog) probes += page.start >= unplugged;
    EXPECT_LE(probes, 10u);
    EXPECT_GE(probes, 7u);

    // Back, while Anna has left: the flag clears with the first page that
    // answers, Anna stays until her own page fails, then goes.
    const PagingInstant pluggedIn = sim.now;
    sim.pager.radio = true;
    sim.pager.inRange.clear();
    sim.runFor(40s);
    const auto back = sim.passesFrom(pluggedIn);
    const auto firstWorking =
        std::find_if(back.begin(), back.end(), [](const PassRecord& p) { return !p.seen.radioGone; });
    ASSERT_NE(firstWorking, back.end());
    EXPECT_LE(firstWorking->at - pluggedIn, 7s + 5120ms + 1s);
    EXPECT_TRUE(std::all_of(firstWorking, back.end(), [](const PassRecord& p) { return !p.seen.radioGone; }));
    EXPECT_TRUE(back.back().seen.addresses.empty());
}

TEST(PagingSchedule, ARadioGoneWithNoPhoneSeenGivesEmptyFlaggedPasses) {
    PagingSchedule schedule;
    schedule.setTargets({kAnna});
    schedule.beginRun(kStart);
    ASSERT_EQ(schedule.startNextPage(kStart), kAnna);
    schedule.finishPage(kAnna, PageResult::RadioGone, kStart + 100ms);
    const SeenPhones seen = schedule.pass(kStart + 1s);
    EXPECT_TRUE(seen.radioGone);
    EXPECT_TRUE(seen.addresses.empty());
    // Nothing is paged before the next look for the radio.
    EXPECT_FALSE(schedule.startNextPage(kStart + 7s));
    EXPECT_EQ(schedule.nextDue(), kStart + 7100ms);
    EXPECT_EQ(schedule.startNextPage(kStart + 7100ms), kAnna);
}

TEST(PagingSchedule, ANewRunKeepsAPresentPhoneUntilItsFirstPageAndPagesItFirst) {
    Simulation sim;
    sim.pager.inRange = {kBen};
    sim.targets({kAnna, kBen, kCara});
    sim.beginRun();
    sim.runFor(30s);  // Anna and Cara absent, Ben present
    ASSERT_EQ(sim.passes.back().seen.addresses, std::vector<std::string>{kBen});

    // Stopped for the settings dialog, long enough for every answer to lapse.
    sim.finishPageUnderWay();
    sim.now += 10min;
    sim.pager.inRange = {kBen, kCara};
    sim.pageLog.clear();
    sim.beginRun();
    EXPECT_EQ(sim.schedule.pass(sim.now).addresses, std::vector<std::string>{kBen});
    sim.runFor(20s);
    ASSERT_FALSE(sim.pageLog.empty());
    EXPECT_EQ(sim.pageLog.front().address, kBen);
    EXPECT_EQ(sim.passes.back().seen.addresses, (std::vector<std::string>{kBen, kCara}));
}

TEST(PagingSchedule, ChangedTargetsKeepWhatIsKnownAndPageNewPhonesFirst) {
    PagingSchedule schedule;
    schedule.setTargets({kAnna, kBen});
    schedule.beginRun(kStart);
    ASSERT_EQ(schedule.startNextPage(kStart), kAnna);
    schedule.finishPage(kAnna, PageResult::Present, kStart + 1s);
    ASSERT_EQ(schedule.startNextPage(kStart + 1s), kBen);

    // Ben leaves the list while his page is under way; its result is dropped.
    schedule.setTargets({"00:1a:7d:da:71:13", kCara});
    EXPECT_TRUE(schedule.pageUnderWay());
    schedule.finishPage(kBen, PageResult::Present, kStart + 2s);
    EXPECT_EQ(schedule.pass(kStart + 2s).addresses, std::vector<std::string>{"00:1a:7d:da:71:13"});
    // Anna, present, has her turn after a page of another phone; then Cara,
    // who is new, goes before Anna's next page, due as well.
    EXPECT_EQ(schedule.startNextPage(kStart + 3s), kAnna);
    schedule.finishPage(kAnna, PageResult::Present, kStart + 4s);
    EXPECT_EQ(schedule.startNextPage(kStart + 4s), kCara);
    schedule.finishPage(kCara, PageResult::Absent, kStart + 9s);
    EXPECT_EQ(schedule.startNextPage(kStart + 9s), kAnna);
}

}  // namespace
}  // namespace fernshade
