/*
 * Follows windows through their life in an application: queued and direct opening, drawing, being
 * marked dirty, focus, removal and closing. Tests act through update() or update_window() and
 * check the outcome afterwards, because opening queued windows, removing windows and running close
 * observers wait for the flush after the closure. A window can be updated only from when it is
 * stored until it is removed; outside that span update_window() returns an error. Drawing records
 * which entities a window read, and later notifications use that record to decide which windows
 * need a new draw.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "xlog/testing/log_capture.h"
#include "zuda/element/window_seam.h"
#include "zuda/testing/app_peer.h"

namespace zuda::tests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using windowing::AnyWindowHandle;
using window::Window;

// Lists the titles in the order of the platform's own window list, which the tests below read as
// the order of opening.
std::vector<std::string> opened_titles(AppFixture& f) {
  std::vector<std::string> titles;
  for (const auto* window : f.platform->windows()) titles.push_back(f.title_of(window));
  return titles;
}

TEST(Windows, QueuedWindowsOpenLastQueuedFirst) {
  AppFixture f;
  f.update([](AppManager& manager) {
    // A is queued before B, but the flush takes the last one first, so B is opened before A.
    manager.app().new_window(root_window("A"));
    manager.app().new_window(root_window("B"));
    EXPECT_TRUE(manager.windows().empty()) << "queued windows wait for the window flush";
  });
  EXPECT_THAT(opened_titles(f), ElementsAre("B", "A"));
  EXPECT_EQ(f.cell->borrow()->windows().size(), 2u);
}

TEST(Windows, AWindowThatFailsToOpenDoesNotStopTheOthers) {
  xlog::testing::LogCapture capture;
  AppFixture f;
  f.platform->fail_next_window(xstd::Error("no display connection"));  // B opens first, and fails
  f.update([](AppManager& manager) {
    manager.app().new_window(root_window("A"));
    manager.app().new_window(root_window("B"));
  });
  EXPECT_THAT(opened_titles(f), ElementsAre("A"));
  EXPECT_THAT(capture.messages(xlog::Level::Error), ElementsAre("no display connection"));
  std::vector<std::string> builders;  // the first frame's text layout logs at debug level too
  // Keeps just the builder lines. Two are expected, as the attempt that failed was logged like the
  // one that succeeded.
  for (std::string& message : capture.messages(xlog::Level::Debug)) {
    if (message.starts_with("window_builder=")) builders.push_back(std::move(message));
  }
  EXPECT_THAT(builders, ElementsAre(HasSubstr("window_builder=WindowBuilder { window_bounds: None, is_focused: true"),
                                    HasSubstr("window_builder=WindowBuilder { window_bounds: None")));

  // The failed window's id went back: A took its slot, in the slot's next use.
  EXPECT_EQ(f.platform->windows()[0]->handle().id, (windowing::WindowId{1, 3}));
}

TEST(Windows, NewWindowBuildsTheRootViewAndDrawsBeforeItIsReachable) {
  AppFixture f;
  // The builder closure runs inside new_window(), so it can use manager by reference and try to
  // reach the half-made window.
  auto handle = f.update([](AppManager& manager) {
    return *manager.new_window(window::window_builder([&](Window& window, App& app) {
      // Not stored yet: updates of the new window fail.
      EXPECT_EQ(manager.update_window(window.handle(), [](Window&, App&) {}).error().message(), "window is released");
      // The window counts as being updated while its root view is built, even though it cannot be
      // looked up yet.
      EXPECT_THAT(app.window_update_stack(), ElementsAre(window.handle()));
      return RootView{};
    }));
  });
  const auto renders = f.update_window(handle, [](Window& window, App& app) {
    return window.root_view()->entity().downcast<RootView>()->read(app).renders;
  });
  // The one render comes from the draw made while opening. Entering the window to read the count
  // has not added another.
  EXPECT_EQ(renders, 1);
  // Without bounds: at the origin, 1024 by 768.
  EXPECT_EQ(f.platform->window(handle)->params().bounds,
            (geometry::Bounds<geometry::Pixels>{{}, {geometry::px(1024), geometry::px(768)}}));
}

TEST(Windows, ARemovedWindowStaysUntilTheFlushThenItsObserversRunOnce) {
  AppFixture f;
  const AnyWindowHandle first = f.open_window("first");
  const AnyWindowHandle second = f.open_window("second");
  std::vector<std::string> log;
  auto [watcher, subscription] = f.update([&](AppManager& manager) {
    App& app = manager.app();
    auto watcher = new_counter(app);
    auto subscription = app.on_window_handle_close(first, watcher, [&](Counter& counter, Context<Counter>& cx) {
      ++counter.value;
      cx.notify();
      log.push_back("first closed");
    });
    return std::pair{watcher, std::move(subscription)};
  });
  // A second observer on the watcher, which shows when the notification sent by the close observer
  // is delivered.
  Subscription notified = f.update([&](AppManager& manager) {
    return manager.app().on_notify_entity(watcher, [&](AppManager&) {
      log.push_back("watcher notified");
      return true;
    });
  });

  f.update_window(second, [](Window& window, App&) { window.remove(); }).value();
  EXPECT_THAT(log, IsEmpty()) << "another window closed";

  f.update_window(first, [&](Window& window, App&) {
     // remove() only asks for the removal. The closure runs on, so "removed" is logged before
     // "first closed".
     window.remove();
     log.push_back("removed");
   }).value();
  // The observer ran in the window flush; its notification waits for the next update.
  EXPECT_THAT(log, ElementsAre("removed", "first closed"));
  // An empty update is enough: its flush delivers the notification still waiting.
  f.update([](AppManager&) {});
  EXPECT_THAT(log, ElementsAre("removed", "first closed", "watcher notified"));

  EXPECT_EQ(f.update_window(first, [](Window&, App&) {}).error().message(), "window is released");
  EXPECT_TRUE(f.platform->windows().empty());
  // The close observer added one to the counter each time it ran, so 1 means it ran once for the
  // whole test, including the later updates.
  f.update([&](AppManager& manager) { EXPECT_EQ(watcher.read(manager.app()).value, 1); });
}

TEST(Windows, WeakAppUpdatesWindowsWhileBothExist) {
  AppFixture f;
  const AnyWindowHandle handle = f.open_window("weak");
  const WeakApp weak = f.update([](AppManager& manager) { return manager.app().downgrade(); });
  // The closure's return value comes back as the value of the result.
  EXPECT_EQ(weak.update_window(handle, [](Window& window, App&) { return window.handle(); }), handle);
  f.update_window(handle, [](Window& window, App&) { window.remove(); }).value();
  EXPECT_EQ(weak.update_window(handle, [](Window&, App&) {}).error().message(), "window is released");
  f.cell.reset();
  // The window was gone already, but the error now names the application, which has to be reached
  // before any window can be looked up.
  EXPECT_EQ(weak.update_window(handle, [](Window&, App&) {}).error().message(), "app was released");
}

TEST(Windows, ClosingTheNativeWindowRemovesIt) {
  AppFixture f;
  const AnyWindowHandle handle = f.open_window("doomed");
  // A close coming from the platform has the same outcome as remove(): the window leaves the list
  // and updates of it fail.
  f.platform->window(handle)->simulate_close();
  EXPECT_TRUE(f.platform->windows().empty());
  EXPECT_FALSE(f.update_window(handle, [](Window&, App&) {}).has_value());
}

TEST(Windows, NotifyingAnEntityAWindowReadMarksItDirty) {
  AppFixture f;
  // shown is given to the first window's view to read, while unread is given to no window, so
  // notifying it must mark nothing.
  const auto [shown, unread] = f.update([](AppManager& manager) {
    return std::pair{new_counter(manager.app()), new_counter(manager.app())};
  });
  const AnyWindowHandle handle = f.open_window("view", shown);
  const AnyWindowHandle other = f.open_window("other");
  // Asks the window itself through an update. Such an update does not mark the window dirty, or
  // the checks for a clean window would fail.
  const auto dirty = [&](AnyWindowHandle window) {
    return *f.update_window(window, [](Window& window, App&) { return window.invalidator().is_dirty(); });
  };
  // Opening a window draws it, so it starts out clean, and that first draw has already recorded
  // shown as read.
  ASSERT_FALSE(dirty(handle));

  int observed = 0;
  Subscription observer = f.update([&](AppManager& manager) {
    return manager.app().on_notify_entity(shown, [&](AppManager&) {
      ++observed;
      return true;
    });
  });
  f.update([&](AppManager& manager) { manager.app().notify_entity(unread.entity_id()); });
  EXPECT_FALSE(dirty(handle));

  f.update([&](AppManager& manager) { manager.app().notify_entity(shown.entity_id()); });
  EXPECT_TRUE(dirty(handle));
  EXPECT_FALSE(dirty(other));
  EXPECT_EQ(observed, 1) << "the observers run as for any notification";

  // Every draw records what it read, not only the first one.
  f.update_window(handle, [](Window& window, App& app) { window.draw(app); }).value();
  // Drawing clears the mark. The notification below must set it again, which works only if this
  // draw recorded its reads as well.
  EXPECT_FALSE(dirty(handle));
  f.update([&](AppManager& manager) { manager.app().notify_entity(shown.entity_id()); });
  EXPECT_TRUE(dirty(handle));
  EXPECT_EQ(observed, 2);
}

TEST(Windows, AnEntityNotifiedWhileItsReaderDrawsIsOnlyRecorded) {
  AppFixture f;
  const Entity<Counter> shown = f.update([](AppManager& manager) { return new_counter(manager.app()); });
  const AnyWindowHandle handle = f.open_window("view", shown);
  f.update_window(handle, [&](Window& window, App& app) {
     // Sets the phase by hand to put the window in the middle of a draw, without needing a view
     // that notifies while painting.
     window.invalidator().set_phase(app::DrawPhase::Paint);
     app.notify_entity(shown.entity_id());
     // The notification queues no effect and leaves the window clean. It is only kept in the
     // invalidator's set of views, which take_views() hands over.
     EXPECT_TRUE(app.pending_effects().empty());
     EXPECT_FALSE(window.invalidator().is_dirty());
     EXPECT_TRUE(window.invalidator().take_views().contains(shown.entity_id()));
     // Put back before the closure ends, so the flush after it does not find a window that still
     // seems to be painting.
     window.invalidator().set_phase(app::DrawPhase::None);
   }).value();
}

TEST(Windows, RefreshMarksEveryWindow) {
  AppFixture f;
  const AnyWindowHandle first = f.open_window("first");
  const AnyWindowHandle second = f.open_window("second");
  // Names no window, yet both must be marked by the time this update has ended.
  f.update([](AppManager& manager) { manager.app().refresh(); });
  for (const AnyWindowHandle handle : {first, second}) {
    f.update_window(handle, [](Window& window, App&) {
       EXPECT_TRUE(window.refreshing());
       EXPECT_TRUE(window.invalidator().is_dirty());
     }).value();
  }
}

TEST(Windows, ReleasingTheFocusedHandleBlursTheWindow) {
  AppFixture f;
  const AnyWindowHandle handle = f.open_window("focus");
  // Keeps only the id. An id does not hold the focus handle alive, so it can be used later to
  // check that the handle is gone.
  std::optional<focus::FocusId> released;
  f.update_window(handle, [&](Window& window, App& app) {
     // The only handle, local to the closure, so it is released when the closure returns and the
     // flush that follows can purge it.
     focus::FocusHandle focused = app.new_focus_handle();
     released = focused.focus_id();
     EXPECT_TRUE(app::focus_handle_for_id(app, focused.focus_id()).has_value());
     // Set up only so that focus() has an unfinished key sequence to drop.
     window.pending_input() = window::PendingInput{};
     window.focus(focused);
     EXPECT_EQ(window.focused(), focused.focus_id());
     EXPECT_FALSE(window.pending_input().has_value()) << "focusing drops a half-typed sequence";
     window.draw(app);  // clears the refresh the focus asked for
   }).value();  // the handle went: the flush purges it
  f.update_window(handle, [&](Window& window, App& app) {
     EXPECT_EQ(window.focused(), std::nullopt);
     // The draw at the end of the previous update had cleared this flag, so it was set again by
     // the blur when the handle was purged.
     EXPECT_TRUE(window.refreshing());
     EXPECT_FALSE(app::focus_handle_for_id(app, *released).has_value());
   }).value();
}

TEST(Windows, EntitiesCreatedInAWindowUpdateReachObserversWithTheWindow) {
  AppFixture f;
  const AnyWindowHandle handle = f.open_window("host");
  std::vector<std::optional<AnyWindowHandle>> seen;
  auto observer = f.update([&](AppManager& manager) {
    // insert() returns a pair: a subscription, which is moved out and held for the rest of the
    // test, and a callable, which is run before any counter is created.
    auto inserted = zuda::testing::AppPeer::new_entity_observers(manager.app()).insert(
        xstd::TypeId::of<Counter>(), [&](AnyEntity, Window* window, App&) {
          // The window pointer is null for an entity created outside a window update, so it is
          // tested before use and recorded as nullopt.
          seen.push_back(window != nullptr ? std::optional(window->handle()) : std::nullopt);
        });
    inserted.second();
    return std::move(inserted.first);
  });
  // The two counters differ only in where they are made: this one inside a window update, the next
  // in a plain one. That gives the handle first and then nullopt.
  f.update_window(handle, [](Window&, App& app) { new_counter(app); }).value();
  f.update([](AppManager& manager) { new_counter(manager.app()); });
  EXPECT_THAT(seen, ElementsAre(std::optional(handle), std::nullopt));
}

}  // namespace
}  // namespace zuda::tests
