// Our own small Bluetooth component with the object model the program is
// written against: host, client, discovery, proximity sender, radios and
// devices. The radio work itself is done by a RadioBackend (the Windows
// Bluetooth API or the simulated radio); this layer owns the worker threads
// and makes sure every event reaches the user-interface thread.
//
// Threading contract: every member of Host, BluetoothDiscovery and
// ProximitySender is called on the user-interface thread, and their events
// are raised there too, through the UiDispatcher. Backends are called from
// worker threads and must be safe to call from two of them at once (one
// discovery and one sender).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bluetooth/run_guard.h"
#include "platform/wake_event.h"

namespace fernshade::wcl {

// Result codes. The program only ever tests for 0.
constexpr long kSuccess = 0;
constexpr long kErrorNotAvailable = 1;  // a device value that cannot be read
constexpr long kErrorEnumerate = 2;     // the radios could not be listed
constexpr long kErrorNotStarted = 3;    // the backend refused to start
constexpr long kErrorBusy = 4;          // a discovery is already running
constexpr long kErrorNotSupported = 5;  // the backend cannot do this at all

// Stack type codes of a radio. Other values are stacks we do not know.
constexpr std::int32_t kStackBlueSoleil = 0;
constexpr std::int32_t kStackMicrosoft = 1;
constexpr std::int32_t kStackToshiba = 2;
constexpr std::int32_t kStackWidComm = 3;

struct Radio {
    std::int32_t stackType = kStackBlueSoleil;
};

// count() and item() with an index outside 0..count()-1 throws std::out_of_range.
class RadioList {
public:
    long count() const;
    const Radio& item(long index) const;
    void add(const Radio& radio);
    void clear();

private:
    std::vector<Radio> radios_;
};

struct Device {
    std::string address;                    // "AA:BB:CC:DD:EE:FF"
    std::optional<std::int32_t> cod;        // empty: the class cannot be read
    std::optional<std::string> deviceName;  // empty: the name cannot be read

    // 0 and the value when it can be read; kErrorNotAvailable and the out
    // parameter untouched when not. The radio does not change the answer.
    long classOfDevice(const Radio& radio, long& value) const;
    long name(const Radio& radio, std::string& value) const;

    friend bool operator==(const Device&, const Device&) = default;
};

class DeviceList {
public:
    long count() const;
    const Device& item(long index) const;  // std::out_of_range outside 0..count()-1
    void add(Device device);

    friend bool operator==(const DeviceList&, const DeviceList&) = default;

private:
    std::vector<Device> devices_;
};

// Runs a closure on the user-interface thread, later, in order. post() may be
// called from any thread.
class UiDispatcher {
public:
    virtual ~UiDispatcher() = default;
    virtual void post(std::function<void()> task) = 0;
    // As post(), for a closure that may wait for the UI thread's next regular
    // work instead of waking it: it carries nothing new, only a newer copy of
    // what the UI thread has. The newest such closure replaces one still last
    // in the queue. A dispatcher that cannot wait posts it.
    virtual void postQuiet(std::function<void()> task) { post(std::move(task)); }
};

// Lets a worker thread wait and be woken early by stop(). Thread-safe.
class StopSignal {
public:
    void requestStop();
    void reset();
    bool stopRequested() const;
    // Waits up to `duration`; false when a stop was requested (at once or during the wait).
    bool sleepFor(std::chrono::milliseconds duration) const;

private:
    WakeEvent stop_;
};

// The six options of the proximity sender, in the order the program writes
// them, with what our backends make of them. The values are the program's own.
struct ProximityOptions {
    std::uint8_t passTimeLimitSeconds = 20;  // 1: a pass is cut off after this long
    std::uint8_t rememberPasses = 3;         // 2: a phone seen in one of the last N passes counts as seen
    std::uint8_t passIntervalSeconds = 1;    // 3: pause between two passes
    bool inquiryEachPass = false;            // 4: also run a general inquiry in each pass
    std::uint8_t pagesAtOnce = 1;            // 5: devices paged at the same time
    std::uint8_t absentRetryPasses = 7;      // 6: an absent phone is paged again only every N passes
};

// The addresses of the phones the sender looks for. Written on the UI thread,
// read by the sender's worker; thread-safe.
class ProximityTargets {
public:
    void set(std::vector<std::string> addresses);
    std::vector<std::string> get() const;
    // The list with its version, which moves on at every set().
    std::vector<std::string> get(std::uint64_t& version) const;
    std::uint64_t version() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> addresses_;
    std::uint64_t version_ = 0;
};

// One search pass as a backend hands it over.
struct SearchPass {
    DeviceList devices;
    // The radio is gone: `devices` are those of the last pass before it went,
    // repeated, and the sender raises them as they are. See README.md.
    bool radioGone = false;
};

// One page of a target, ended: what the presence history is made of.
struct PageReport {
    std::string address;  // the target text as given
    bool answered = false;
    std::chrono::milliseconds took{0};  // from the page's start to its end
    std::chrono::steady_clock::time_point endedAt;
};

// Told of every page a sender's backend ends, on the backend's own threads
// (not through the UiDispatcher: a page a second must not wake the UI thread).
class PageListener {
public:
    virtual ~PageListener() = default;
    virtual void pageEnded(const PageReport& page) = 0;
};

class PassSink {
public:
    virtual ~PassSink() = default;
    // Any thread; the pass reaches the UI thread later.
    virtual void deliver(SearchPass pass) = 0;
    // Any thread; a page of a target ended.
    virtual void pageEnded(const PageReport& page) { (void)page; }
};

// What a radio backend supplies. enumerateRadios and the two prepare calls run
// on the user-interface thread and must return quickly; runDiscovery and
// runSearchPass run on worker threads, block, and should return soon once
// `stop` is requested.
class RadioBackend {
public:
    virtual ~RadioBackend() = default;

    // Fills `list` (it arrives empty); kSuccess or an error code.
    virtual long enumerateRadios(RadioList& list) = 0;

    // kSuccess when a discovery on `radio` may begin now.
    virtual long prepareDiscovery(const Radio& radio) = 0;
    // One discovery; an empty optional when it failed. `inquiryLength` counts
    // units of 1.28 s, the Bluetooth inquiry unit.
    virtual std::optional<DeviceList> runDiscovery(const Radio& radio, std::uint8_t inquiryLength,
                                                   const StopSignal& stop) = 0;

    // kSuccess when the sender may begin its passes.
    virtual long prepareProximity(const ProximityOptions& options, const Radio& first,
                                  const Radio& second) = 0;
    // One search pass: the devices seen.
    virtual DeviceList runSearchPass(const ProximityOptions& options, const StopSignal& stop) = 0;
    // The pause after a pass before the next one begins.
    virtual std::chrono::milliseconds passInterval(const ProximityOptions& options) = 0;

    // The sender's whole run, on its worker thread: hands passes to `sink`
    // until `stop` is requested, and returns soon after. The default runs a
    // search pass, delivers it, pauses passInterval, again, from the first
    // pass at once; it searches for no target in particular, and reports the
    // pass as one page of each target, answered when the pass holds it.
    virtual void runProximity(const ProximityOptions& options, const ProximityTargets& targets, PassSink& sink,
                              const StopSignal& stop);
};

// Open and close of the component; the program ignores every result.
class Host {
public:
    long open();
    long close();
    long resultQuery(long code);
    bool isOpen() const { return open_; }

private:
    bool open_ = false;
};

class Client {};

// One-shot device discovery. One discovery at a time: a second request while
// one runs is refused with kErrorBusy. OnDiscoveryComplete is raised once per
// started discovery, with nullptr when it failed.
class BluetoothDiscovery {
public:
    BluetoothDiscovery(RadioBackend& backend, UiDispatcher& ui);
    ~BluetoothDiscovery();
    BluetoothDiscovery(const BluetoothDiscovery&) = delete;
    BluetoothDiscovery& operator=(const BluetoothDiscovery&) = delete;

    long discover(const Radio& radio, std::uint8_t inquiryLength);  // 0 = started
    long enumRadios(RadioList& list);                                // 0 = success; list is refilled
    bool running() const { return running_; }

    std::function<void(const Radio&, const DeviceList*)> OnDiscoveryComplete;

private:
    void finish(const Radio& radio, const std::optional<DeviceList>& devices);
    void joinWorker();

    RadioBackend& backend_;
    UiDispatcher& ui_;
    RunGuard<BluetoothDiscovery> guard_{*this};
    StopSignal stop_;
    std::thread worker_;
    bool running_ = false;
};

// Searches again and again on one worker thread while active and raises
// OnDevicesFound with each pass. A pass that repeats the one before is posted
// quietly (UiDispatcher::postQuiet): it is raised with the UI thread's next
// regular work, and a newer repeat may stand in for it. After stop() returns,
// no OnDevicesFound is raised any more, not even for a pass already on its way.
class ProximitySender {
public:
    ProximitySender(RadioBackend& backend, UiDispatcher& ui);
    ~ProximitySender();
    ProximitySender(const ProximitySender&) = delete;
    ProximitySender& operator=(const ProximitySender&) = delete;

    // The six options in the program's order; they take effect at the next start().
    void setPassTimeLimit(std::uint8_t seconds);
    void setRememberPasses(std::uint8_t passes);
    void setPassInterval(std::uint8_t seconds);
    void setInquiryEachPass(bool on);
    void setPagesAtOnce(std::uint8_t count);
    void setAbsentRetryPasses(std::uint8_t passes);
    const ProximityOptions& options() const { return options_; }

    // The radio the passes page with, and the one the optional inquiry uses.
    void setFirstRadio(const Radio& radio) { firstRadio_ = radio; }
    void setSecondRadio(const Radio& radio) { secondRadio_ = radio; }
    const Radio& firstRadio() const { return firstRadio_; }
    const Radio& secondRadio() const { return secondRadio_; }

    // The addresses of the chosen phones, which a backend that pages asks by
    // address. A running sender takes a new list at its next pass.
    void setTargets(std::vector<std::string> addresses) { targets_.set(std::move(addresses)); }
    std::vector<std::string> targets() const { return targets_.get(); }

    // Told of each page from the next start() on, on the sender's threads;
    // must outlive the sender (or be reset before the next start).
    void setPageListener(PageListener* listener) { pageListener_ = listener; }

    bool active() const { return active_; }
    long start();  // 0 = started (also when already active)
    void stop();   // no effect when not active

    // The radio vanished during this run: the passes raised since repeat the
    // last one before it went. Set before OnDevicesFound is raised; false again
    // with the first pass from a working radio and at every start().
    bool radioGone() const { return radioGone_; }

    std::function<void(const DeviceList&)> OnDevicesFound;

private:
    class PostingSink;
    void runPasses(RunGuard<ProximitySender>::Ticket ticket, ProximityOptions options,
                   PageListener* pageListener) noexcept;

    RadioBackend& backend_;
    UiDispatcher& ui_;
    ProximityOptions options_;
    ProximityTargets targets_;
    bool radioGone_ = false;
    PageListener* pageListener_ = nullptr;
    Radio firstRadio_;
    Radio secondRadio_;
    RunGuard<ProximitySender> guard_{*this};
    StopSignal stop_;
    std::thread worker_;
    bool active_ = false;
};

}  // namespace fernshade::wcl
