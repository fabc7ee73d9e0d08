/*
 * Runs the program's own paging schedule, presence polling and protection engine in simulated time
 * against scripted phone tracks, and records when the cover is shown and hidden. runPresence wires
 * the real objects as the main window does, with SimDesk serving every port and idle radio objects
 * under the sender. It then drives an event loop that moves now to the earliest of the run's end,
 * the current page's end or the schedule's next due time, the next pass and the next engine tick,
 * and it handles one event per step. Page outcomes come from the radio model and the phone's
 * track, and SimDesk stamps cover changes with the loop's clock.
 */
#include "tools/presence_sim/presence_run.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "bluetooth/device_address.h"
#include "bluetooth/paging_schedule.h"
#include "bluetooth/presence_polling.h"
#include "bluetooth/stack_detection.h"
#include "bluetooth/wcl.h"
#include "engine/lock_sequences.h"
#include "engine/password_attempts.h"
#include "engine/protection_engine.h"
#include "settings/settings.h"

namespace fernshade::presence_sim {

namespace {

// The sender's objects are only there for PresencePolling to wire itself to;
// nothing starts them, so their backend and dispatcher are never asked.
class IdleBackend final : public wcl::RadioBackend {
public:
    long enumerateRadios(wcl::RadioList&) override { return wcl::kErrorNotSupported; }
    long prepareDiscovery(const wcl::Radio&) override { return wcl::kErrorNotSupported; }
    std::optional<wcl::DeviceList> runDiscovery(const wcl::Radio&, std::uint8_t, const wcl::StopSignal&) override {
        return std::nullopt;
    }
    long prepareProximity(const wcl::ProximityOptions&, const wcl::Radio&, const wcl::Radio&) override {
        return wcl::kErrorNotSupported;
    }
    wcl::DeviceList runSearchPass(const wcl::ProximityOptions&, const wcl::StopSignal&) override { return {}; }
    std::chrono::milliseconds passInterval(const wcl::ProximityOptions&) override {
        return std::chrono::milliseconds(1000);
    }
};

class IdleDispatcher final : public wcl::UiDispatcher {
public:
    // Posted work is dropped and never run.
    void post(std::function<void()>) override {}
};

class NoMessages final : public MessagePort {
public:
    void showMessage(const std::string&) override {}
};

// The desk around the engine: every port the engine and its lock sequences
// call, doing nothing but keeping the timer's interval and the cover's times.
class SimDesk final : public InputHookPort,
                      public TrayPort,
                      public CoverPort,
                      public PasswordCheckPort,
                      public ActiveSettingPort,
                      public LogPort,
                      public CoverWindowPort,
                      public SideActionsPort,
                      public WorkstationLockPort,
                      public LockPoliciesPort,
                      public SessionEndPort,
                      public AccessPromptPort,
                      public PresencePort {
public:
    // Holds references only: the polling, the log and the loop's now must outlive the desk, and
    // runPresence declares all three before it.
    SimDesk(PresencePolling& polling, RunLog& log, const SimDuration& now) : polling_(polling), log_(log), now_(now) {}

    // A pass reached the user-interface thread, as in the main window.
    void passArrived() { awaitingPass_ = false; }
    SimDuration timerInterval() const { return timerInterval_; }
    bool coverUp() const { return coverUp_; }

    void listenOnMouseNow(bool) override {}
    bool getActivity() override { return false; }
    void blockKey(bool) override {}
    void enableItem(TrayItem, bool) override {}
    void checkItem(TrayItem, bool) override {}
    void changeIcon(bool) override {}
    bool isDesktopLocked() override { return false; }
    void allwaysOnTop() override {}
    void focusCover() override {}
    void moveBackground() override {}
    std::string passwordText() override { return {}; }
    void clearPasswordText() override {}
    // No typed password is ever accepted.
    bool isUserPassword(const std::string&) override { return false; }
    void saveActive(std::int32_t) override {}
    void writeLog(std::string_view) override {}
    void loadLockBackground() override {}
    void setLastAttempt(const std::string&) override {}
    void showCursor(bool) override {}
    // The engine can change its timer's interval; the loop reads it after each tick, so a new
    // interval sets the time of the next tick.
    void setTickInterval(unsigned milliseconds) override { timerInterval_ = std::chrono::milliseconds(milliseconds); }
    // Each show and hide is stamped with the loop's current time, which never goes back, so the
    // log lists stay in time order.
    bool showCover() override {
        coverUp_ = true;
        log_.coverShown.push_back(now_);
        return true;
    }
    void hideCover() override {
        coverUp_ = false;
        log_.coverHidden.push_back(now_);
    }
    void stopPromptTimer() override {}
    void hidePrompt() override {}
    void playActionSound() override {}
    void monitorOff() override {}
    void monitorOn() override {}
    void executeFile(const std::string&) override {}
    void lockWorkStation() override {}
    std::vector<std::string> applyLockPolicies() override { return {}; }
    void clearLockPolicies() override {}
    void forcedLogoff() override {}
    // Every access prompt gets the cancel answer.
    std::string showAccessPrompt() override { return kCancelAnswer; }
    void showInformation(const std::string&) override {}

    int isPhoneNear() override {
        const int answer = polling_.isPhoneNear();
        // An answer of 1 marks a pass as awaited until deliverPass calls passArrived; awaitingPass
        // reports this flag.
        if (answer == 1) awaitingPass_ = true;
        return answer;
    }
    void startPhoneSearch() override {}
    void stopPhoneSearch() override {}
    bool hasChosenPhones() const override { return true; }
    bool awaitingPass() const override { return awaitingPass_; }

private:
    PresencePolling& polling_;
    RunLog& log_;
    const SimDuration& now_;
    // Starts at kTickInterval milliseconds until the engine sets another interval.
    SimDuration timerInterval_ = std::chrono::milliseconds(kTickInterval);
    bool awaitingPass_ = false;
    bool coverUp_ = false;
};

// A page's end as the service handles it: true when the schedule asks for a
// pass at once. Older schedules returned nothing; the simulator still
// measures them, to compare.
template <typename Schedule>
bool finishPage(Schedule& schedule, const std::string& address, PageResult result, PagingInstant now) {
    // The untaken branch is discarded at compile time, so only the call that matches the
    // schedule's finishPage signature is compiled.
    if constexpr (std::is_void_v<decltype(schedule.finishPage(address, result, now))>) {
        schedule.finishPage(address, result, now);
        return false;
    } else {
        return schedule.finishPage(address, result, now);
    }
}

std::string phoneAddress(std::size_t index) {
    // Adds index + 1 to a fixed base so each phone gets its own address; runPresence maps
    // addresses back to indexes through phoneOf.
    return formatDeviceAddress(0x0A0000000000ULL + static_cast<std::uint64_t>(index) + 1);
}

}  // namespace

// Returns lockDelayTicksFor's value for the position unchanged.
double lockDelaySeconds(int lockPosition) { return lockDelayTicksFor(lockPosition); }

RunLog runPresence(const RunConfig& config) {
    RunLog log;
    SimDuration now = SimDuration::zero();
    // Far from the clock's zero, so that nothing before the start underflows.
    const PagingInstant epoch = PagingInstant{} + std::chrono::hours(24 * 365);
    // at and since convert between simulated run time and the schedule's clock, both measured from
    // epoch.
    auto at = [&](SimDuration t) { return epoch + std::chrono::duration_cast<PagingInstant::duration>(t); };
    auto since = [&](PagingInstant instant) { return std::chrono::duration_cast<SimDuration>(instant - epoch); };

    std::vector<std::string> addresses;
    std::unordered_map<std::string, std::size_t> phoneOf;
    for (std::size_t i = 0; i < config.phones.size(); ++i) {
        addresses.push_back(phoneAddress(i));
        phoneOf[addresses.back()] = i;
    }

    // The program's objects, wired as the main window wires them.
    IdleBackend backend;
    IdleDispatcher dispatcher;
    wcl::Host host;
    wcl::BluetoothDiscovery discovery(backend, dispatcher);
    wcl::ProximitySender sender(backend, dispatcher);
    // The favourites are the phones' addresses in index order.
    FavoriteAddressList favorites(addresses);
    NoMessages messages;
    PresencePolling polling(sender, discovery, host, favorites, messages);
    WCLSetupProximity(sender, stackNameFor(wcl::kStackMicrosoft), polling);

    Settings settings;
    settings.LockTimePhone = config.lockPosition;
    settings.UnlockTimePhone = config.unlockPosition;
    settings.Active = 1;
    SimDesk desk(polling, log, now);
    PasswordAttempts attempts(settings, PasswordAttemptsPorts{desk, desk, desk, desk, desk, desk});
    LockSequences sequences(settings, LockSequencePorts{desk, desk, desk, desk, desk, desk}, attempts);
    ProtectionEngine engine(settings, EnginePorts{desk, desk, desk, desk, sequences, desk, desk});

    // Paging times are read from the sender's options after WCLSetupProximity has run on the
    // sender.
    const PagingTimes times = PagingTimes::fromOptions(sender.options());
    PagingSchedule schedule(times);
    schedule.setTargets(addresses);
    // The schedule's run starts at time zero, before the engine enters its first state.
    schedule.beginRun(at(now));
    engine.enterInitialState();

    Random random(config.seed);
    struct UnderWay {
        std::string address;
        PageOutcome outcome;
    };
    std::optional<UnderWay> page;
    const SimDuration passInterval = std::chrono::duration_cast<SimDuration>(times.passInterval);
    SimDuration nextPass = SimDuration::zero();
    // Lateness has its own stream, so its draws do not shift the page outcomes drawn from random.
    Random passLateness(streamSeed(config.seed, 1));
    const double passLate = config.passLateSeconds;
    // Timer1 starts a moment after the sender, at no particular phase of its passes.
    SimDuration nextTick = fromSeconds(random.uniform() * toSeconds(desk.timerInterval()));

    auto deliverPass = [&] {
        wcl::DeviceList devices;
        // The addresses are moved out of the schedule's pass into the device list; the devices'
        // other fields stay empty.
        for (std::string& address : schedule.pass(at(now)).addresses) devices.add(wcl::Device{std::move(address), {}, {}});
        polling.onDevicesFound(devices);
        desk.passArrived();
        ++log.passes;
    };

    for (;;) {
        // A new page is tried only while none is under way, so at most one page is in flight.
        if (!page) {
            if (auto address = schedule.startNextPage(at(now))) {
                const auto phone = phoneOf.find(*address);
                // main catches this and exits with status 1.
                if (phone == phoneOf.end()) throw std::logic_error("the schedule paged an unknown phone");
                // The outcome, with its end time and result, is drawn once when the page starts,
                // from the radio model and the phone's track at this moment.
                page = UnderWay{*address, pageOutcome(config.radio, config.phones[phone->second], now, random)};
                ++log.pages;
            }
        }
        SimDuration next = std::min({config.length, nextPass, nextTick});
        if (page) {
            next = std::min(next, page->outcome.end);
        } else if (const auto due = schedule.nextDue()) {
            // A due time at or before now is ignored: the schedule was just asked and started
            // nothing, and stepping to it would leave now where it is.
            if (since(*due) > now) next = std::min(next, since(*due));
        }
        now = next;
        // Events that fall exactly at the run's length are not handled.
        if (now >= config.length) break;
        // At one instant: the page ends (and the next begins), then the pass, then the tick.
        if (page && page->outcome.end == now) {
            // As PagingService: a phone that joins or leaves the passes is raised at once.
            const bool news = finishPage(schedule, page->address, page->outcome.result, at(now));
            page.reset();
            if (news) deliverPass();
            // After continue the loop comes back at the same now, so the next page can start
            // before this instant's pass and tick are handled.
            continue;
        }
        if (nextPass == now) {
            deliverPass();
            // Each pass is timed from the one before, adding the interval and a lateness drawn for
            // this pass. Example: passLate 0.0156 with a draw of 0.5 gives the interval plus
            // 0.0078 s.
            nextPass += passInterval + fromSeconds(passLateness.uniform() * passLate);
            continue;
        }
        if (nextTick == now) {
            engine.tick();
            // Read after tick, so an interval the engine set during this tick already applies.
            nextTick = now + desk.timerInterval();
        }
    }
    // Records whether the run ended with the cover up.
    log.coverUpAtEnd = desk.coverUp();
    return log;
}

}  // namespace fernshade::presence_sim
