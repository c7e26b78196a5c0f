/*
 * Checks how event::dismiss_subscriptions ties two entities together: a DismissEvent on the outer
 * one is passed on to the inner one, and a DismissCompletedEvent on the inner one is passed on to
 * the outer one. Listeners on both entities append to one log, which is read after update_app has
 * returned and the queued effects have run. The same two events are then sent again to show that
 * the links are spent. Finally the listeners, links and entities are dropped and the app's counts
 * are compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/entity_counter.h"
#include "zuda/event/dismiss.h"
#include "zuda/testing/app_peer.h"

namespace zuda {
namespace {

using event::DismissCompletedEvent;
using event::DismissEvent;
using ::testing::ElementsAre;

// A wrapper and the floating content it wraps.
struct Floating {
  static constexpr std::string_view type_name = "zuda::tests::Floating";
  using Events = event::Emits<DismissEvent, DismissCompletedEvent>;
};

TEST(DismissSubscriptions, TheOutersDismissReachesTheInnerAndTheInnersCompletionTheOuterOnce) {
  AppManager manager;
  App& app = manager.app();
  // Taken before either entity exists, so the last check can tell whether something still holds
  // one.
  const std::uint32_t live_before = app.entity_manager().counter().live_count();
  std::vector<std::string> log;
  auto outer = std::optional(app.new_entity<Floating>([](Context<Floating>&) { return Floating{}; }));
  auto inner = std::optional(app.new_entity<Floating>([](Context<Floating>&) { return Floating{}; }));
  auto links = std::optional(event::dismiss_subscriptions(app, *outer, *inner));
  std::vector<Subscription> heard;
  heard.push_back(app.on_notify_entity_event<DismissEvent>(*inner, [&](const DismissEvent&, App&) { log.push_back("inner dismiss"); }));
  heard.push_back(app.on_notify_entity_event<DismissCompletedEvent>(
      *outer, [&](const DismissCompletedEvent&, App&) { log.push_back("outer completed"); }));
  heard.push_back(app.on_notify_entity_event<DismissEvent>(*outer, [&](const DismissEvent&, App&) { log.push_back("outer dismiss"); }));
  manager.flush_effects();

  // The link was registered before the "outer dismiss" listener, yet its effect is logged second,
  // because passing the event on queues another one.
  manager.update_app([&](AppManager&) { app.notify_entity_event(outer->entity_id(), DismissEvent{}); });
  manager.update_app([&](AppManager&) { app.notify_entity_event(inner->entity_id(), DismissCompletedEvent{}); });
  EXPECT_THAT(log, ElementsAre("outer dismiss", "inner dismiss", "outer completed"))
      << "each crosses once, and neither comes back";

  log.clear();
  manager.update_app([&](AppManager&) { app.notify_entity_event(outer->entity_id(), DismissEvent{}); });
  manager.update_app([&](AppManager&) { app.notify_entity_event(inner->entity_id(), DismissCompletedEvent{}); });
  EXPECT_THAT(log, ElementsAre("outer dismiss")) << "a link carries its one event and ends";

  // Dropping everything inside one update lets the releases run in its flush, before the counts
  // are read.
  manager.update_app([&](AppManager&) {
    heard.clear();
    links.reset();
    outer.reset();
    inner.reset();
  });
  EXPECT_EQ(app.entity_manager().counter().live_count(), live_before);
  EXPECT_EQ(zuda::testing::AppPeer::entity_event_listeners(app).len(), 0u);
}

}  // namespace
}  // namespace zuda
