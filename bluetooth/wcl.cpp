/*
 * Holds the component's lists, the stop signal and the target list, the default proximity loop,
 * and the two classes that run backend work on worker threads. BluetoothDiscovery::discover and
 * ProximitySender::start each ask the backend to prepare on the calling thread, reset their
 * StopSignal, take a ticket from their RunGuard and start one std::thread. The worker hands
 * results to the UiDispatcher in closures that carry the ticket and do nothing when ticket.owner()
 * yields null. Stopping always signals the StopSignal first, then joins the worker, so the backend
 * is woken before anyone waits on the thread.
 */
#include "bluetooth/wcl.h"

#include <stdexcept>
#include <utility>

#include "bluetooth/device_address.h"
#include "platform/debug_log.h"

namespace fernshade::wcl {

namespace {

template <typename List>
void checkIndex(const List& list, long index, const char* what) {
    // The negative test must come first: a negative index cast to size_t becomes a huge value.
    // With three items, 0 to 2 pass, while 3 and -1 throw std::out_of_range with `what` as its
    // message.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        throw std::out_of_range(what);
    }
}

}  // namespace

long RadioList::count() const { return static_cast<long>(radios_.size()); }

// The reference points into the vector, so it is only valid until the next add() or clear().
const Radio& RadioList::item(long index) const {
    checkIndex(radios_, index, "radio index out of range");
    return radios_[static_cast<std::size_t>(index)];
}

void RadioList::add(const Radio& radio) { radios_.push_back(radio); }

void RadioList::clear() { radios_.clear(); }

long Device::classOfDevice(const Radio&, long& value) const {
    if (!cod) return kErrorNotAvailable;
    value = *cod;
    return kSuccess;
}

long Device::name(const Radio&, std::string& value) const {
    if (!deviceName) return kErrorNotAvailable;
    value = *deviceName;
    return kSuccess;
}

long DeviceList::count() const { return static_cast<long>(devices_.size()); }

const Device& DeviceList::item(long index) const {
    checkIndex(devices_, index, "device index out of range");
    return devices_[static_cast<std::size_t>(index)];
}

void DeviceList::add(Device device) { devices_.push_back(std::move(device)); }

void StopSignal::requestStop() { stop_.set(); }

void StopSignal::reset() { stop_.reset(); }

bool StopSignal::stopRequested() const { return stop_.isSet(); }

// Returns the negation of waitFor(), so true means the whole duration passed with no stop and the
// caller may go on.
bool StopSignal::sleepFor(std::chrono::milliseconds duration) const { return !stop_.waitFor(duration); }

// The version moves on under the same lock as the list, so get(version) never pairs a new list
// with an old version. It starts at 0, so the first set() makes it 1.
void ProximityTargets::set(std::vector<std::string> addresses) {
    std::lock_guard lock(mutex_);
    addresses_ = std::move(addresses);
    ++version_;
}

std::vector<std::string> ProximityTargets::get() const {
    std::lock_guard lock(mutex_);
    return addresses_;
}

std::vector<std::string> ProximityTargets::get(std::uint64_t& version) const {
    std::lock_guard lock(mutex_);
    version = version_;
    return addresses_;
}

std::uint64_t ProximityTargets::version() const {
    std::lock_guard lock(mutex_);
    return version_;
}

// Each round searches once, reports one page per target, delivers the pass and then pauses. A stop
// seen right after the search drops that pass unreported and undelivered.
void RadioBackend::runProximity(const ProximityOptions& options, const ProximityTargets& targets, PassSink& sink,
                                const StopSignal& stop) {
    while (!stop.stopRequested()) {
        const auto began = std::chrono::steady_clock::now();
        DeviceList devices = runSearchPass(options, stop);
        if (stop.stopRequested()) return;
        const auto ended = std::chrono::steady_clock::now();
        // Every target's page reports the whole pass. For example, a 3200 ms search with two
        // targets gives two PageReports, each with took 3200 ms and the same endedAt.
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(ended - began);
        // The list is copied under its lock at each pass, so a setTargets() made during the run
        // applies from the next pass.
        for (const std::string& target : targets.get()) {
            const auto target48 = parseDeviceAddress(target);
            bool answered = false;
            // Parsed addresses are compared, not text. A target that does not parse leaves
            // target48 empty and so is never answered. Once a match is found, the short-circuit
            // skips parsing the rest.
            for (long i = 0; i < devices.count(); ++i)
                answered = answered || (target48 && parseDeviceAddress(devices.item(i).address) == target48);
            sink.pageEnded(PageReport{target, answered, took, ended});
        }
        // The default loop has no notion of a lost radio, so radioGone is always false here.
        sink.deliver(SearchPass{std::move(devices), false});
        // When the pause is cut short by a stop, the loop returns without starting another search.
        if (!stop.sleepFor(passInterval(options))) return;
    }
}

long Host::open() {
    open_ = true;
    return kSuccess;
}

long Host::close() {
    open_ = false;
    return kSuccess;
}

long Host::resultQuery(long) { return kSuccess; }

BluetoothDiscovery::BluetoothDiscovery(RadioBackend& backend, UiDispatcher& ui) : backend_(backend), ui_(ui) {}

// The guard, a later member, lets no posted result in once this has run.
BluetoothDiscovery::~BluetoothDiscovery() {
    // The stop comes before the join, so a runDiscovery that honours the signal can return. A
    // worker that sees the stop then returns without posting.
    stop_.requestStop();
    joinWorker();
}

void BluetoothDiscovery::joinWorker() {
    // The joinable test makes this a no-op when no thread was ever started or it was already
    // joined.
    if (worker_.joinable()) worker_.join();
}

// The list is emptied before the call and again after any failure or exception, so the caller
// never sees a partial list. An exception is turned into kErrorEnumerate.
long BluetoothDiscovery::enumRadios(RadioList& list) {
    list.clear();
    try {
        const long result = backend_.enumerateRadios(list);
        if (result != kSuccess) list.clear();
        return result;
    } catch (...) {
        list.clear();
        return kErrorEnumerate;
    }
}

long BluetoothDiscovery::discover(const Radio& radio, std::uint8_t inquiryLength) {
    // running_ is cleared by finish() on the UI thread, not when the thread ends.
    if (running_) return kErrorBusy;
    // The last run has posted its result already; its thread is at its very end.
    joinWorker();
    // An exception from prepareDiscovery leaves this at kErrorNotStarted and is returned as such.
    long prepared = kErrorNotStarted;
    try {
        prepared = backend_.prepareDiscovery(radio);
    } catch (...) {
    }
    if (prepared != kSuccess) return prepared;

    // The stop is reset before the new thread exists, so a stop left from earlier cannot end the
    // new run at once.
    stop_.reset();
    const auto ticket = guard_.newRun();
    try {
        worker_ = std::thread([this, ticket, radio, inquiryLength]() noexcept {
            std::optional<DeviceList> devices;
            try {
                // An exception becomes an empty optional, which finish() reports as nullptr.
                devices = backend_.runDiscovery(radio, inquiryLength, stop_);
            } catch (...) {
                logCurrentFailure("phone search");
                devices.reset();
            }
            if (stop_.stopRequested()) return;
            try {
                ui_.post([ticket, radio, devices = std::move(devices)] {
                    if (BluetoothDiscovery* owner = ticket.owner()) owner->finish(radio, devices);
                });
            } catch (...) {
                logCurrentFailure("phone search: its result could not be handed on");
            }
        });
    } catch (...) {
        return kErrorNotStarted;
    }
    // running_ is set only once the thread exists. If thread creation threw, the call returned
    // kErrorNotStarted with running_ still false.
    running_ = true;
    return kSuccess;
}

void BluetoothDiscovery::finish(const Radio& radio, const std::optional<DeviceList>& devices) {
    // running_ is cleared before the callback, so the callback may call discover() again without
    // getting kErrorBusy. The DeviceList pointer refers to the posted closure's copy and is valid
    // only during the call.
    running_ = false;
    if (OnDiscoveryComplete) OnDiscoveryComplete(radio, devices ? &*devices : nullptr);
}

ProximitySender::ProximitySender(RadioBackend& backend, UiDispatcher& ui) : backend_(backend), ui_(ui) {}

ProximitySender::~ProximitySender() { stop(); }

void ProximitySender::setPassTimeLimit(std::uint8_t seconds) { options_.passTimeLimitSeconds = seconds; }
void ProximitySender::setRememberPasses(std::uint8_t passes) { options_.rememberPasses = passes; }
void ProximitySender::setPassInterval(std::uint8_t seconds) { options_.passIntervalSeconds = seconds; }
void ProximitySender::setInquiryEachPass(bool on) { options_.inquiryEachPass = on; }
void ProximitySender::setPagesAtOnce(std::uint8_t count) { options_.pagesAtOnce = count; }
void ProximitySender::setAbsentRetryPasses(std::uint8_t passes) { options_.absentRetryPasses = passes; }

// Posts each pass with the ticket of its run; passes of an older run, or
// for a sender that is gone, do nothing when they reach the UI thread.
class ProximitySender::PostingSink final : public PassSink {
public:
    // stop_ refers to the sender's own signal. The sink lives on the worker's stack, and the
    // worker is joined in stop() before the sender can go away.
    PostingSink(UiDispatcher& ui, const StopSignal& stop, RunGuard<ProximitySender>::Ticket ticket,
                PageListener* pageListener)
        : ui_(ui), stop_(stop), ticket_(std::move(ticket)), pageListener_(pageListener) {}

    void pageEnded(const PageReport& page) override {
        // This runs directly on the worker thread, not through the dispatcher, and is silent once
        // a stop is requested.
        if (!pageListener_ || stop_.stopRequested()) return;
        try {
            pageListener_->pageEnded(page);
        } catch (...) {
            // The history misses one page; the passes go on.
            logCurrentFailure("page history");
        }
    }

    void deliver(SearchPass pass) override {
        if (stop_.stopRequested()) return;
        // A pass like the last one tells the UI thread nothing new: it may wait
        // for the thread's next tick instead of waking it once more a second.
        const bool news = !last_ || last_->radioGone != pass.radioGone || !(last_->devices == pass.devices);
        // The copy must be taken before `pass` is moved into the closure.
        last_ = pass;
        auto raise = [ticket = ticket_, pass = std::move(pass)] {
            ProximitySender* owner = ticket.owner();
            if (!owner) return;
            ProximitySender& sender = *owner;
            // radioGone_ is written before the handler runs, so OnDevicesFound already reads the
            // new value.
            sender.radioGone_ = pass.radioGone;
            if (sender.OnDevicesFound) sender.OnDevicesFound(pass.devices);
        };
        if (news) {
            ui_.post(std::move(raise));
        } else {
            ui_.postQuiet(std::move(raise));
        }
    }

private:
    UiDispatcher& ui_;
    const StopSignal& stop_;
    RunGuard<ProximitySender>::Ticket ticket_;
    PageListener* pageListener_;
    // Touched only on the worker thread, so it needs no lock.
    std::optional<SearchPass> last_;
};

long ProximitySender::start() {
    // An active sender is not restarted, so option changes wait for stop() and start().
    if (active_) return kSuccess;
    long prepared = kErrorNotStarted;
    try {
        prepared = backend_.prepareProximity(options_, firstRadio_, secondRadio_);
    } catch (...) {
    }
    if (prepared != kSuccess) return prepared;

    stop_.reset();
    try {
        // options_ and pageListener_ are copied now, so setters called during the run do not reach
        // this worker.
        worker_ = std::thread(&ProximitySender::runPasses, this, guard_.newRun(), options_, pageListener_);
    } catch (...) {
        return kErrorNotStarted;
    }
    // active_ is set and radioGone_ cleared only once the thread exists.
    active_ = true;
    radioGone_ = false;
    return kSuccess;
}

void ProximitySender::stop() {
    // The order matters: the join ends all deliver() calls before endRuns() drops what is still
    // queued. On an idle sender, every step does nothing harmful, which is why the destructor may
    // always call this.
    stop_.requestStop();
    if (worker_.joinable()) worker_.join();
    // Passes already queued on the UI thread hold a ticket of the old run and are dropped.
    guard_.endRuns();
    active_ = false;
}

void ProximitySender::runPasses(RunGuard<ProximitySender>::Ticket ticket, ProximityOptions options,
                                PageListener* pageListener) noexcept {
    try {
        PostingSink sink(ui_, stop_, std::move(ticket), pageListener);
        backend_.runProximity(options, targets_, sink, stop_);
    } catch (...) {
        // A backend that fails ends the passes; the sender reads active until stopped,
        // as the program then simply sees no phone.
        logCurrentFailure("phone passes ended");
    }
}

}  // namespace fernshade::wcl
