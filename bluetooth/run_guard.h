// What a closure posted to the user-interface thread holds so that it reaches
// its owner only while the owner lives and the run that posted it is still the
// newest: a worker may finish after a stop, a new start or the owner's end.
// Every member is used on the user-interface thread only; a ticket may be
// copied anywhere.
#pragma once

#include <cstdint>
#include <memory>

namespace fernshade::wcl {

template <class Owner>
class RunGuard {
    struct State {
        Owner* owner;
        std::uint64_t run = 0;
    };

public:
    class Ticket {
    public:
        // The owner, or nullptr once it is gone or a newer run has begun.
        Owner* owner() const { return state_->owner && state_->run == run_ ? state_->owner : nullptr; }

    private:
        friend class RunGuard;
        Ticket(std::shared_ptr<State> state, std::uint64_t run) : state_(std::move(state)), run_(run) {}
        std::shared_ptr<State> state_;
        std::uint64_t run_;
    };

    explicit RunGuard(Owner& owner) : state_(std::make_shared<State>(State{&owner})) {}
    // The owner's end: every ticket out there goes dead.
    ~RunGuard() { state_->owner = nullptr; }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // A new run begins: the tickets of earlier runs go dead.
    Ticket newRun() { return Ticket(state_, ++state_->run); }
    // The runs so far end, and no new one begins.
    void endRuns() { ++state_->run; }

private:
    std::shared_ptr<State> state_;
};

}  // namespace fernshade::wcl
