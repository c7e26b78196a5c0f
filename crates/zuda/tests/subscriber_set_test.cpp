#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zuda/subscription/subscriber_set.h"

namespace zuda::subscription {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A set keyed by emitter name whose callbacks log their name and may act on
// the set while they run.
class SetFixture : public ::testing::Test {
 protected:
  using Callback = std::function<bool()>;
  using Set = SubscriberSet<std::string, Callback>;

  // Registers and activates at once; `act` runs inside the call.
  Subscription add(const std::string& emitter, const std::string& name, std::function<bool()> act = {}) {
    auto [subscription, activate] = set.insert(emitter, [this, name, act = std::move(act)] {
      calls.push_back(name);
      return act ? act() : true;
    });
    activate();
    return std::move(subscription);
  }

  std::vector<std::string> pass(const std::string& emitter) {
    calls.clear();
    set.retain(emitter, [](Callback& callback) { return callback(); });
    return calls;
  }

  Set set;
  std::vector<std::string> calls;
  std::map<std::string, std::optional<Subscription>> held;
};

TEST_F(SetFixture, CallsOneEmittersSubscribersInRegistrationOrder) {
  held["a"] = add("x", "a");
  held["d"] = add("y", "d");
  held["b"] = add("x", "b");
  held["c"] = add("x", "c");
  EXPECT_THAT(pass("x"), ElementsAre("a", "b", "c"));
  EXPECT_THAT(pass("y"), ElementsAre("d"));
  EXPECT_THAT(pass("z"), IsEmpty());
}

TEST_F(SetFixture, IdsGrowAcrossEmitters) {
  held["1"] = add("x", "1");
  held["2"] = add("y", "2");
  held["3"] = add("x", "3");
  EXPECT_THAT(set.subscriber_ids("x"), ElementsAre(0u, 2u));
  EXPECT_EQ(set.len(), 2u);
}

TEST_F(SetFixture, ASubscriberAddedDuringAPassWaitsForTheNextOne) {
  std::optional<Activation> activation;
  held["a"] = add("x", "a", [&] {
    if (!held.contains("late")) {
      auto inserted = set.insert("x", [this] {
        calls.push_back("late");
        return true;
      });
      held["late"] = std::move(inserted.first);
      activation.emplace(std::move(inserted.second));
    }
    return true;
  });
  held["b"] = add("x", "b");
  EXPECT_THAT(pass("x"), ElementsAre("a", "b"));
  EXPECT_THAT(set.subscriber_ids("x"), ElementsAre(0u, 1u, 2u));
  EXPECT_THAT(pass("x"), ElementsAre("a", "b")) << "inactive until activated";
  (*activation)();
  EXPECT_THAT(pass("x"), ElementsAre("a", "b", "late"));
}

TEST_F(SetFixture, ADroppedSubscriptionIsNeverCalledAgain) {
  held["a"] = add("x", "a", [&] {
    held["b"].reset();  // later in this pass
    return true;
  });
  held["b"] = add("x", "b");
  held["self"] = add("x", "self", [&] {
    held["self"].reset();  // while it runs
    return true;
  });
  EXPECT_THAT(pass("x"), ElementsAre("a", "self"));
  EXPECT_THAT(pass("x"), ElementsAre("a"));
}

// A nested pass for another emitter of the same set used to swallow the
// unsubscription of a subscriber of the outer emitter.
TEST_F(SetFixture, UnsubscribingDuringANestedPassOfAnotherEmitterSticks) {
  held["outer"] = add("x", "outer", [&] {
    held["victim"].reset();
    set.retain("y", [](Callback& callback) { return callback(); });
    return true;
  });
  held["victim"] = add("x", "victim");
  held["other"] = add("y", "other");
  EXPECT_THAT(pass("x"), ElementsAre("outer", "other"));
  EXPECT_THAT(pass("x"), ElementsAre("outer", "other"));
  EXPECT_THAT(set.subscriber_ids("x"), ElementsAre(0u));
}

// An unsubscription after a new registration for the same emitter in the
// same pass used to be lost.
TEST_F(SetFixture, UnsubscribingAfterARegistrationInTheSamePassSticks) {
  held["victim"] = add("x", "victim");
  held["outer"] = add("x", "outer", [&] {
    if (!held.contains("new")) held["new"] = add("x", "new");
    held["victim"].reset();
    return true;
  });
  pass("x");
  EXPECT_THAT(pass("x"), ElementsAre("outer", "new"));
}

TEST_F(SetFixture, ACallbackThatDeclinesLeavesAndTheKeyGoesWithItsLastSubscriber) {
  held["once"] = add("x", "once", [] { return false; });
  EXPECT_THAT(pass("x"), ElementsAre("once"));
  EXPECT_EQ(set.len(), 0u);
  held["once"].reset();  // nothing left to remove
  held["a"] = add("x", "a");
  held["a"].reset();
  EXPECT_EQ(set.len(), 0u);
}

TEST_F(SetFixture, ANestedPassForTheSameEmitterCallsNothing) {
  std::vector<std::string> nested;
  held["a"] = add("x", "a", [&] {
    set.retain("x", [&](Callback&) {
      nested.push_back("called");
      return true;
    });
    return true;
  });
  held["b"] = add("x", "b");
  EXPECT_THAT(pass("x"), ElementsAre("a", "b"));
  EXPECT_THAT(nested, IsEmpty());
}

TEST_F(SetFixture, RemoveHandsOverActiveCallbacksAndEndsTheRest) {
  held["a"] = add("x", "a");
  auto inactive = set.insert("x", [] { return true; });
  held["b"] = add("x", "b");
  std::vector<Callback> removed = set.remove("x");
  ASSERT_EQ(removed.size(), 2u);
  calls.clear();
  for (auto& callback : removed) callback();
  EXPECT_THAT(calls, ElementsAre("a", "b"));
  inactive.second();  // activating a removed subscriber changes nothing
  held.clear();       // unsubscribing removed subscribers does nothing
  EXPECT_EQ(set.len(), 0u);
  held["c"] = add("x", "c");
  EXPECT_THAT(pass("x"), ElementsAre("c"));
}

TEST_F(SetFixture, RemovingAnEmitterDuringItsPassStopsThePass) {
  held["a"] = add("x", "a", [&] {
    set.remove("x");
    if (!held.contains("after")) held["after"] = add("x", "after");
    return true;
  });
  held["b"] = add("x", "b");
  EXPECT_THAT(pass("x"), ElementsAre("a"));
  EXPECT_THAT(pass("x"), ElementsAre("after")) << "registrations after the removal stay";
}

TEST_F(SetFixture, DetachedSubscriptionsKeepTheirCallback) {
  add("x", "kept").detach();
  EXPECT_THAT(pass("x"), ElementsAre("kept"));
  EXPECT_THAT(pass("x"), ElementsAre("kept"));
}

TEST_F(SetFixture, ACallbackMayOwnASubscriptionOfItsOwnSet) {
  // Destroying the callback ends the inner subscription, which uses the set:
  // callbacks are destroyed with no borrow of the set held.
  auto inner = std::make_shared<std::optional<Subscription>>(add("y", "inner"));
  held["owner"] = add("x", "owner", [inner] { return false; });
  inner.reset();
  EXPECT_THAT(pass("x"), ElementsAre("owner"));
  EXPECT_THAT(pass("y"), IsEmpty());
}

}  // namespace
}  // namespace zuda::subscription
