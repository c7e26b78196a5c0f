/*
 * Exercises values stored once per type in the app, and the notifications that reading, replacing
 * or creating them puts in the effect queue. The fixture registers observers that append to a log,
 * and it can also count the queued notifications before they are delivered. The tests use both
 * views: the queue shows what an access scheduled, the log what a flush delivered.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zuda/testing/app_peer.h"
#include "test_states.h"

namespace zuda {
namespace {

using ::testing::ElementsAre;

struct Theme {
  static constexpr std::string_view type_name = "zuda::tests::Theme";
  std::string name;
  std::function<void(const std::string&)> on_destroy = {};
  // Declaring a destructor suppresses the implicit move, so moving a Theme copies on_destroy, and
  // each copy holding it would report when destroyed.
  ~Theme() {
    if (on_destroy) on_destroy(name);
  }
};

struct Hitboxes {
  static constexpr std::string_view type_name = "zuda::tests::Hitboxes";
  std::vector<int> stack;
};

class GlobalsTest : public ::testing::Test {
 protected:
  template <typename G>
  Subscription observe_global(std::string name) {
    // An inserted observer takes part after activate() is called. Returning true keeps it
    // registered, so it can log again on a later flush. The explicit move is needed because a
    // structured binding is not moved implicitly on return.
    auto [subscription, activate] =
        zuda::testing::AppPeer::global_observers(app).insert(xstd::TypeId::of<G>(), [this, name = std::move(name)](AppManager&) {
          log.push_back(name);
          return true;
        });
    activate();
    return std::move(subscription);
  }

  std::size_t queued_global_notifications() const {
    return std::ranges::count_if(app.pending_effects(), [](const app::Effect& effect) {
      return std::holds_alternative<app::Effect::NotifyGlobal>(effect.variant);
    });
  }

  AppManager manager;
  // Refers into manager, which must therefore be declared first.
  App& app = manager.app();
  std::vector<std::string> log;
};

TEST_F(GlobalsTest, SetGlobalReplacesWithoutNotifying) {
  app.set_global(Theme{"light"});
  app.set_global(Theme{"dark"});
  EXPECT_EQ(queued_global_notifications(), 0u);
  EXPECT_EQ(app.global<Theme>().name, "dark");

  // The stored value reports its destruction, with the global current then.
  std::vector<std::string> destroyed;
  app.global_mut<Theme>().on_destroy = [&](const std::string& name) {
    destroyed.push_back(name + " while the global is " + app.global<Theme>().name);
  };
  // global_mut above queued a notification; flushing it here lets the final count of 0 speak for
  // set_global alone.
  manager.flush_effects();
  app.set_global(Theme{"system"});
  EXPECT_THAT(destroyed, ElementsAre("dark while the global is system"));
  EXPECT_EQ(queued_global_notifications(), 0u);
}

TEST_F(GlobalsTest, MutableAccessNotifiesOncePerFlush) {
  app.set_global(Theme{"light"});
  Subscription observer = observe_global<Theme>("observer");
  manager.update_app([&](AppManager&) {
    (void)app.global_mut<Theme>();  // reading through it notifies all the same
    app.global_mut<Theme>().name = "dark";
    // Two mutable accesses, one queued entry: the second finds the type already pending. Delivery
    // waits until the update ends, so the log is checked after it.
    EXPECT_EQ(queued_global_notifications(), 1u);
  });
  EXPECT_THAT(log, ElementsAre("observer"));
  manager.update_app([&](AppManager&) { app.global_mut<Theme>(); });
  EXPECT_THAT(log, ElementsAre("observer", "observer"));

  app.notify_global(xstd::TypeId::of<Hitboxes>());  // no lookup is made
  // Outside update_app nothing flushes, so the entry can still be counted.
  EXPECT_EQ(queued_global_notifications(), 1u);
}

TEST_F(GlobalsTest, DefaultInsertionNotifiesAndKeepsTheValue) {
  Subscription observer = observe_global<Hitboxes>("observer");
  manager.update_app([&](AppManager&) {
    app.global_or_default_mut<Hitboxes>().stack.push_back(1);
    // A second default insertion that replaced the value would leave only 2 in the stack.
    app.global_or_default_mut<Hitboxes>().stack.push_back(2);
  });
  EXPECT_THAT(app.global<Hitboxes>().stack, ElementsAre(1, 2));
  EXPECT_THAT(log, ElementsAre("observer"));
}

TEST_F(GlobalsTest, AMissingGlobalStopsWithItsName) {
  EXPECT_DEATH((void)app.global<Theme>(), "no global of type zuda::tests::Theme exists");
  EXPECT_DEATH((void)app.global_mut<Theme>(), "no global of type zuda::tests::Theme exists");
}

}  // namespace
}  // namespace zuda
