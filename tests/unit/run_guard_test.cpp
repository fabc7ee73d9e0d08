// The guard between a worker's posted closures and their owner.
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "bluetooth/run_guard.h"

namespace fernshade::wcl {
namespace {

struct Owner {
    RunGuard<Owner> guard{*this};
};

TEST(RunGuard, ATicketReachesItsOwnerOnlyWhileItsRunIsTheNewest) {
    Owner owner;
    const auto first = owner.guard.newRun();
    const auto copied = first;  // what a closure carries to another thread and back
    EXPECT_EQ(first.owner(), &owner);
    EXPECT_EQ(copied.owner(), &owner);

    const auto second = owner.guard.newRun();
    EXPECT_EQ(first.owner(), nullptr) << "a result of an earlier run";
    EXPECT_EQ(copied.owner(), nullptr);
    EXPECT_EQ(second.owner(), &owner);

    owner.guard.endRuns();  // a stop: nothing already on its way gets through
    EXPECT_EQ(second.owner(), nullptr);
    EXPECT_EQ(owner.guard.newRun().owner(), &owner) << "the run after a stop";
}

TEST(RunGuard, ATicketThatOutlivesItsOwnerReachesNothing) {
    auto owner = std::make_unique<Owner>();
    std::optional<RunGuard<Owner>::Ticket> posted = owner->guard.newRun();
    ASSERT_EQ(posted->owner(), owner.get());
    owner.reset();
    EXPECT_EQ(posted->owner(), nullptr);
}

}  // namespace
}  // namespace fernshade::wcl
