// The presence simulator: its radio model, walks, statistics and report on
// small cases with known answers, and short runs of the real presence path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tools/presence_sim/options.h"
#include "tools/presence_sim/presence_case.h"
#include "tools/presence_sim/report.h"

namespace fernshade::presence_sim {
namespace {

// Checks the presence simulator piece by piece on cases with known answers. The radio part covers
// pageOutcome under fixed scan times and PhoneTrack interval rules; the scripts part covers
// parsePhoneScript and the walks makeTrack builds. The report part covers nearest-rank summarize,
// boundPerDay, leaveToLock, returnToUnlock and openTime over a RunLog, and csvReport; parseOptions
// is checked too. Finally runCase drives the real presence path for whole hours. s converts
// seconds to SimDuration; fixedScan sets the minimum and maximum scan to one value so answer times
// are exact; leaveSamples rebuilds a walk and reruns runPresence to get every single leave-to-lock
// time instead of a summary.
SimDuration s(double seconds) { return fromSeconds(seconds); }

// The default loss of 0 lives on this declaration, so the definition below must not repeat it.
RadioModel fixedScan(double scan, double loss = 0);

// Every leave-to-lock time of the walk run of a case with one carried phone.
std::vector<double> leaveSamples(const CaseSettings& settings, int position) {
    // The track's time away depends on the lock delay of this position, as the walk checks in
    // ParseAndMakeTheirTracks show.
    const double delay = lockDelaySeconds(position);
    const SimDuration end = fromSeconds(settings.hours * 3600);
    // The walk comes from a random stream derived from the case seed and the position, so the same
    // settings give the same track.
    Random scripts(streamSeed(settings.seed, static_cast<std::uint64_t>(position), 1, 2));
    RunConfig config;
    config.radio = settings.radio;
    config.lockPosition = position;
    config.length = end;
    config.seed = 17;
    config.phones.push_back(
        makeTrack(PhoneScript{}, RunKind::Walk, end, settings.walk, delay, settings.radio.pageTimeoutSeconds, scripts));
    std::size_t missed = 0;
    // Only leaves that ended in a lock give a sample; the count of missed ones is discarded.
    return leaveToLock(config.phones.front(), runPresence(config), end, missed);
}

RadioModel fixedScan(double scan, double loss) {
    RadioModel model;
    model.scanMinSeconds = scan;
    model.scanMaxSeconds = scan;
    model.loss = loss;
    return model;
}

// Each page begins at 10 s with a 1 s scan and a 5.12 s timeout. A phone in range answers at 11 s,
// and a failure ends at 15.12 s. A phone arriving at 12 s answers at 13 s, but one arriving at
// 14.5 s would answer at 15.5 s, after the timeout. Leaving at 10.5 s breaks the answer due at 11
// s, while returning at 11 s answers at 12 s.
TEST(PresenceSimRadio, APageAnswersFromWhenThePhoneIsInRangeOrFailsAtTheTimeout) {
    struct Case {
        const char* what;
        std::vector<PhoneTrack::Interval> inRange;
        double loss;
        PageResult result;
        double end;  // seconds; the page begins at 10 s and the scan takes 1 s
    };
    const Case cases[] = {
        {"in range", {{s(0), s(100)}}, 0, PageResult::Present, 11},
        {"never in range", {}, 0, PageResult::Absent, 15.12},
        {"gone before the page", {{s(0), s(9)}}, 0, PageResult::Absent, 15.12},
        {"comes into range during the page", {{s(12), s(100)}}, 0, PageResult::Present, 13},
        {"comes too late to answer", {{s(14.5), s(100)}}, 0, PageResult::Absent, 15.12},
        {"comes after the page", {{s(16), s(100)}}, 0, PageResult::Absent, 15.12},
        {"leaves before it answered", {{s(0), s(10.5)}}, 0, PageResult::Absent, 15.12},
        {"leaves, comes back, answers", {{s(0), s(10.5)}, {s(11), s(100)}}, 0, PageResult::Present, 12},
        {"in range, page lost", {{s(0), s(100)}}, 1, PageResult::Absent, 15.12},
    };
    for (const Case& c : cases) {
        // A fresh generator per case keeps each outcome independent of the order of the cases.
        Random random(7);
        const PageOutcome outcome = pageOutcome(fixedScan(1, c.loss), PhoneTrack(c.inRange), s(10), random);
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_EQ(outcome.end, s(c.end)) << c.what;
    }
}

// With the default model, lost pages take exactly the 5.12 s timeout. Answers fall between 0.1 s
// and 2.6 s, with a mean near 1.35 s, halfway between the two. Pages start 10 s apart, so none
// overlaps the next.
TEST(PresenceSimRadio, ScanTimesAndLossesFollowTheModel) {
    RadioModel model;
    model.loss = 0.2;
    Random random(42);
    const PhoneTrack phone = PhoneTrack::always(s(1e6));
    int lost = 0;
    double answered = 0, total = 0;
    const int pages = 20000;
    for (int i = 0; i < pages; ++i) {
        const PageOutcome outcome = pageOutcome(model, phone, s(i * 10.0), random);
        const double took = toSeconds(outcome.end - s(i * 10.0));
        if (outcome.result == PageResult::Absent) {
            ++lost;
            EXPECT_DOUBLE_EQ(took, 5.12);
            continue;
        }
        ASSERT_GE(took, 0.1);
        ASSERT_LE(took, 2.6);
        total += took;
        ++answered;
    }
    EXPECT_NEAR(lost / double(pages), 0.2, 0.015);
    EXPECT_NEAR(total / answered, 1.35, 0.03);
}

TEST(PresenceSimRadio, TracksAreOrderedAndKnowTheirComingsAndGoings) {
    // Intervals must be ordered and disjoint; touching ends count as overlap, and an empty
    // interval is refused.
    EXPECT_THROW(PhoneTrack({{s(0), s(10)}, {s(5), s(20)}}), std::invalid_argument);
    EXPECT_THROW(PhoneTrack({{s(0), s(10)}, {s(10), s(20)}}), std::invalid_argument);
    EXPECT_THROW(PhoneTrack({{s(3), s(3)}}), std::invalid_argument);
    const PhoneTrack track({{s(0), s(10)}, {s(30), s(50)}});
    // Intervals are half-open: in range from `from`, out of range at `to`.
    EXPECT_TRUE(track.inRangeAt(s(0)));
    EXPECT_FALSE(track.inRangeAt(s(10)));
    EXPECT_TRUE(track.inRangeAt(s(49.9)));
    // The first interval starting at 0 is no return.
    EXPECT_EQ(track.returns(), std::vector<SimDuration>{s(30)});
    EXPECT_EQ(track.leaves(s(50)), std::vector<SimDuration>{s(10)});  // the end of the run is no leave
    EXPECT_EQ(track.leaves(s(60)), (std::vector<SimDuration>{s(10), s(50)}));
}

TEST(PresenceSimScripts, ParseAndMakeTheirTracks) {
    EXPECT_EQ(parsePhoneScript("carried")->kind, PhoneScript::Kind::Carried);
    EXPECT_EQ(parsePhoneScript("desk")->kind, PhoneScript::Kind::Desk);
    EXPECT_EQ(parsePhoneScript("away")->kind, PhoneScript::Kind::Away);
    const auto cycle = parsePhoneScript("cycle:600/120.5");
    ASSERT_TRUE(cycle);
    EXPECT_EQ(cycle->kind, PhoneScript::Kind::Cycle);
    EXPECT_EQ(cycle->inSeconds, 600);
    EXPECT_EQ(cycle->outSeconds, 120.5);
    EXPECT_EQ(describe(*cycle), "cycle:600/120.5");
    // Parsing is case-sensitive. A cycle needs two positive finite numbers separated by one slash.
    for (const char* bad : {"", "Desk", "cycle:", "cycle:10", "cycle:10/", "cycle:0/5", "cycle:-1/5", "cycle:5/x",
                            "cycle:5/5/5", "cycle:nan/5"}) {
        EXPECT_FALSE(parsePhoneScript(bad)) << bad;
    }

    const SimDuration end = s(3 * 3600);
    const WalkTimes walk;
    Random random(3);
    // 48 s of lock delay and a 5.12 s page timeout; the gaps below are checked against their sum
    // plus 20 to 80 s.
    const PhoneTrack walking = makeTrack(PhoneScript{}, RunKind::Walk, end, walk, 48, 5.12, random);
    const auto& stays = walking.intervals();
    ASSERT_GE(stays.size(), 20u);
    // A walk starts with the phone in range.
    EXPECT_EQ(stays.front().from, SimDuration::zero());
    for (std::size_t i = 0; i + 1 < stays.size(); ++i) {
        const double stay = toSeconds(stays[i].to - stays[i].from);
        const double away = toSeconds(stays[i + 1].from - stays[i].to);
        EXPECT_GE(stay, 60);
        EXPECT_LE(stay, 180);
        EXPECT_GE(away, 48 + 5.12 + 20 - 1e-6);
        EXPECT_LE(away, 48 + 5.12 + 80 + 1e-6);
    }
    Random again(3);
    const PhoneTrack desk = makeTrack(PhoneScript{}, RunKind::Desk, end, walk, 48, 5.12, again);
    EXPECT_EQ(desk.intervals().size(), 1u);
    // This reuses the generator after the desk track; a cycle track is fixed in any case.
    const PhoneTrack cycling =
        makeTrack(*parsePhoneScript("cycle:100/50"), RunKind::Walk, end, walk, 48, 5.12, again);
    // The first and last intervals are skipped, since the run's start and end may cut them.
    for (std::size_t i = 1; i + 1 < cycling.intervals().size(); ++i) {
        EXPECT_EQ(cycling.intervals()[i].to - cycling.intervals()[i].from, s(100));
        EXPECT_EQ(cycling.intervals()[i + 1].from - cycling.intervals()[i].to, s(50));
    }
}

// Nearest rank picks the value at rank ceil(p·n) after sorting. For the twenty values given in
// reverse, the median is rank 10, so 10, and p95 is rank 19, so 19. For four values, the median is
// rank 2, so 2, and p95 is rank ceil(3.8)=4, so 100.
TEST(PresenceSimReport, SummariesAreNearestRank) {
    EXPECT_EQ(summarize({}).count, 0u);
    const Summary one = summarize({4.5});
    EXPECT_EQ(one.count, 1u);
    EXPECT_EQ(one.median, 4.5);
    EXPECT_EQ(one.p95, 4.5);
    EXPECT_EQ(one.max, 4.5);
    std::vector<double> twenty;
    for (int i = 20; i >= 1; --i) twenty.push_back(i);
    const Summary many = summarize(twenty);
    EXPECT_EQ(many.median, 10);
    EXPECT_EQ(many.p95, 19);
    EXPECT_EQ(many.max, 20);
    const Summary four = summarize({1, 2, 3, 100});
    EXPECT_EQ(four.median, 2);
    EXPECT_EQ(four.p95, 100);
}

TEST(PresenceSimReport, TheBoundIsWhatLostPagesAloneCost) {
    EXPECT_DOUBLE_EQ(boundPerDay(5.12, 0.1, 5.12), 8 * 703.125 * 0.1);
    EXPECT_DOUBLE_EQ(boundPerDay(10.24, 0.5, 5.12), 8 * 703.125 * 0.25);
    EXPECT_EQ(boundPerDay(5, 0, 5.12), 0);
    EXPECT_LT(boundPerDay(192, 0.2, 5.12), 1e-20);
}

TEST(PresenceSimReport, WalkTimesRunFromTheMoveToTheCover) {
    const PhoneTrack track({{s(0), s(100)}, {s(200), s(300)}, {s(400), s(500)}, {s(600), s(700)}});
    RunLog log;
    // Left at 100, cover at 112, back at 200, cover gone at 202.5; left at 300,
    // back at 400 before any lock; a false lock from 450 to 451; left at 500,
    // cover at 560; back at 600, cover gone at 601.
    log.coverShown = {s(112), s(450), s(560)};
    log.coverHidden = {s(202.5), s(451), s(601)};
    std::size_t missedLocks = 0, missedUnlocks = 0;
    // The cover shown at 450 falls inside a stay, so no leave claims it. It only counts against
    // the open time.
    const auto leaves = leaveToLock(track, log, s(800), missedLocks);
    EXPECT_EQ(leaves, (std::vector<double>{12, 60}));
    EXPECT_EQ(missedLocks, 1u);  // the leave at 300
    const auto returns = returnToUnlock(track, log, s(800), missedUnlocks);
    EXPECT_EQ(returns, (std::vector<double>{2.5, 1}));
    EXPECT_EQ(missedUnlocks, 0u);
    // Covered 90.5 + 1 + 41 s of the 800.
    EXPECT_EQ(openTime(log, s(800)), s(800 - 90.5 - 1 - 41));

    // A leave while falsely locked has no time; a return to a cover that
    // stays up until the phone leaves again is missed.
    RunLog stuck;
    // The cover goes up at 50 and never comes down.
    stuck.coverShown = {s(50)};
    std::size_t a = 0, b = 0;
    // The first leave, at 100, happens while already covered, so it has no time and is not counted
    // as missed. All three returns then find the cover still up.
    EXPECT_TRUE(leaveToLock(track, stuck, s(800), a).empty());
    EXPECT_EQ(a, 0u);
    EXPECT_TRUE(returnToUnlock(track, stuck, s(800), b).empty());
    EXPECT_EQ(b, 3u);
    EXPECT_EQ(openTime(stuck, s(800)), s(50));  // up from 50 s to the end
}

// A Summary lists count, median, p95 and max; only median and p95 become columns, with two
// decimals (29.126 becomes 29.13). The bound is printed with four significant digits. An empty
// summary leaves its fields blank.
TEST(PresenceSimReport, CsvHasTheHeaderAndOneLinePerCase) {
    CaseResult full;
    full.position = 3;
    full.loss = 0.05;
    full.falseLocksPerDay = 0.125;
    full.boundPerDay = 3.4567e-9;
    full.leaveLock = Summary{10, 27.5, 29.126, 30};
    full.returnUnlock = Summary{10, 1.5, 4.25, 5};
    CaseResult empty;
    empty.position = 10;
    EXPECT_EQ(csvReport({full, empty}),
              std::string(kCsvHeader) +
                  "\n3,0.05,0.125,3.457e-09,27.50,29.13,1.50,4.25\n"
                  "10,0,0,0,,,,\n");
    EXPECT_EQ(csvReport({}), std::string(kCsvHeader) + "\n");
}

TEST(PresenceSimOptions, DefaultsListsAndFaults) {
    // With no arguments, positions 0 through 10 are used.
    const auto defaults = parseOptions({});
    ASSERT_TRUE(std::holds_alternative<Options>(defaults));
    const Options& d = std::get<Options>(defaults);
    EXPECT_EQ(d.positions.size(), 11u);
    EXPECT_EQ(d.losses, (std::vector<double>{0, 0.05, 0.2}));
    EXPECT_EQ(d.settings.radio.scanMinSeconds, 0.1);
    EXPECT_EQ(d.settings.radio.scanMaxSeconds, 2.6);
    EXPECT_EQ(d.settings.radio.pageTimeoutSeconds, 5.12);
    EXPECT_FALSE(d.csv);

    // Both "--loss=0.1" and "--loss 0.1" are accepted.
    const auto parsed = parseOptions({"--positions", "0,2,5", "--loss=0.1", "--hours", "2.5", "--seed", "99",
                                      "--phones", "away,carried", "--csv", "--scan-max", "3", "--page-timeout", "6"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<std::string>(parsed);
    const Options& o = std::get<Options>(parsed);
    EXPECT_EQ(o.positions, (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(o.losses, std::vector<double>{0.1});
    EXPECT_EQ(o.settings.hours, 2.5);
    EXPECT_EQ(o.settings.seed, 99u);
    ASSERT_EQ(o.settings.phones.size(), 2u);
    EXPECT_EQ(o.settings.phones[1].kind, PhoneScript::Kind::Carried);
    EXPECT_TRUE(o.csv);
    EXPECT_EQ(o.settings.radio.scanMaxSeconds, 3);
    EXPECT_EQ(o.settings.radio.pageTimeoutSeconds, 6);

    // Faults come back as a message in the variant, not as an exception. Position 11 is past the
    // slider, a loss of 1 is out of range, a value with a leading space is refused, 1e999
    // overflows, and a minimum scan above the default maximum of 2.6 is refused.
    const std::vector<std::vector<std::string>> faults = {
        {"--positions", "11"},     {"--positions", "1,,2"}, {"--positions", "-1"}, {"--positions", ""},
        {"--loss", "1"},           {"--loss", "-0.1"},      {"--loss", "x"},       {"--hours", "0"},
        {"--hours"},               {"--seed", "-3"},        {"--phones", "away"},  {"--phones", "carried,carried"},
        {"--phones", "carried,x"}, {"--scan-min", "3"},     {"--page-timeout", "0"}, {"--unlock-position", "12"},
        {"--frobnicate"},          {"--stay-min", "500"},   {"--hours", "1e999"},  {"--loss", " 0.1"},
    };
    for (const auto& args : faults) {
        EXPECT_TRUE(std::holds_alternative<std::string>(parseOptions(args))) << args.front();
    }
}

// The real presence path with one phone and no loss: the desktop never locks
// while the phone lies there, and locks the delay and one page timeout after
// it leaves. With answers of 0.1 s the phone is paged once a second, so the
// failing page begins up to a second after the leave (or began up to 0.1 s
// before it); its failure is raised at once, and the lock comes on the
// delay's tick after it (one tick sooner when a tick found no new pass just
// before: passes run a little slower than the timer).
TEST(PresenceSimRun, OnePhoneNoLossNeverLocksFalselyAndLocksOnePageAfterTheDelay) {
    // Positions 0, 2, 5 and 10 cover short, middle and the fallback lock delay.
    for (const int position : {0, 2, 5, 10}) {
        CaseSettings settings;
        settings.hours = 2;
        settings.seed = 5;
        settings.radio = fixedScan(0.1);
        const CaseResult quick = runCase(settings, position, 0);
        const double delay = lockDelaySeconds(position);
        EXPECT_EQ(quick.falseLocks, 0u) << position;
        EXPECT_NEAR(quick.openHours, 2, 1e-9);
        // Without loss no page fails by chance, so the bound is exactly 0.
        EXPECT_EQ(quick.boundPerDay, 0);
        ASSERT_GE(quick.leaveLock.count, 20u) << position;
        EXPECT_EQ(quick.leavesWithoutLock, 0u);
        EXPECT_NEAR(quick.leaveLock.median, delay + 5.12, 1.0) << position;
        const auto leaves = leaveSamples(settings, position);
        for (const double leave : leaves) {
            // The 2.1 s below the expected time is the second before the leave at which a page may
            // start, one tick sooner, and a little slack.
            EXPECT_GT(leave, delay + 5.12 - 2.1) << position;
            EXPECT_LE(leave, delay + 5.12 + 1) << position;
        }
        ASSERT_GE(quick.returnUnlock.count, 20u) << position;
        EXPECT_EQ(quick.returnsWithoutUnlock, 0u);

        // With the usual answers, the page under way when the phone leaves is the one that fails.
        settings.radio = RadioModel{};
        const CaseResult usual = runCase(settings, position, 0);
        EXPECT_EQ(usual.falseLocks, 0u) << position;
        // A page that began up to 2.6 s before the leave can still fail, so the lower bound drops
        // by the longest answer and a tick.
        EXPECT_GT(usual.leaveLock.median, delay + 5.12 - 2.6 - 1) << position;
        EXPECT_LT(usual.leaveLock.max, delay + 5.12 + 2) << position;
    }
}

TEST(PresenceSimRun, LostPagesLockAndTheSameSeedGivesTheSameRun) {
    CaseSettings settings;
    settings.hours = 1;
    settings.seed = 11;
    // Position 0 with half of all pages lost locks falsely many times within an hour.
    const CaseResult lossy = runCase(settings, 0, 0.5);
    EXPECT_GT(lossy.falseLocks, 10u);
    // The same settings and seed must rebuild the same random run, so every figure repeats.
    const CaseResult again = runCase(settings, 0, 0.5);
    EXPECT_EQ(again.falseLocks, lossy.falseLocks);
    EXPECT_EQ(again.leaveLock.median, lossy.leaveLock.median);
    EXPECT_EQ(again.returnUnlock.p95, lossy.returnUnlock.p95);
}

}  // namespace
}  // namespace fernshade::presence_sim
