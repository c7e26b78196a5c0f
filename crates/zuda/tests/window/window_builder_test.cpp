/*
 * Checks how window ids are handed out and reused, what a window builder holds by default and
 * after its setters, and how window bounds are written to JSON and read back. An id is an index
 * and a second number that grows when the index is reused, so an old id can be told from the newer
 * one in the same slot. The builder is checked mostly through its debug text, and directly for
 * what that text leaves out. The JSON tests are tables of texts, run through the writer, the
 * reader or both.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../app/app_fixture.h"
#include "pixel_bounds.h"
#include "zuda/windowing/window_bounds_json.h"
#include "zuda/app/window_manager.h"

namespace zuda::tests {
namespace {

using geometry::px;
using windowing::WindowBounds;
using windowing::WindowId;

WindowId open(AppFixture& f) { return f.open_window("w").id; }
// The handle is put together from the id and the root view's type, which suits the windows that
// open makes. The window is closed from inside its own update.
void close(AppFixture& f, WindowId id) {
  f.update_window(windowing::AnyWindowHandle{id, xstd::TypeId::of<RootView>()},
                  [](window::Window& window, App&) { window.remove(); })
      .value();
}

TEST(WindowManager, IdsStartAtOneAndFreedSlotsComeBackMostRecentFirst) {
  AppFixture f;
  const WindowId first = open(f);
  EXPECT_EQ(first, (WindowId{1, 1}));
  close(f, first);
  const WindowId reused = open(f);
  // Same index, but the second number has gone from 1 to 3: it rises by two with each reuse of a
  // slot in these tests.
  EXPECT_EQ(reused, (WindowId{1, 3}));
  EXPECT_FALSE(f.update_window({first, xstd::TypeId::of<RootView>()}, [](window::Window&, App&) {}))
      << "the old id finds nothing in its reused slot";

  const WindowId second = open(f);
  EXPECT_EQ(second, (WindowId{2, 1}));
  // Slot 1 is freed before slot 2, so slot 2 comes back first. It is in its second use and gets 3;
  // slot 1 is in its third and gets 5, after 1 and 3.
  close(f, reused);
  close(f, second);
  EXPECT_EQ(open(f), (WindowId{2, 3}));
  EXPECT_EQ(open(f), (WindowId{1, 5}));
}

TEST(WindowManager, ClearDropsEveryWindowAndFreesEveryIdFromIndexOneUp) {
  AppFixture f;
  open(f);
  open(f);
  f.update([](AppManager& manager) {
    app::WindowManager& windows = manager.window_manager();
    windows.clear();
    EXPECT_TRUE(windows.ids().empty());
    // Clearing frees index 1 and then index 2. The slot freed last is handed out first, so 2 comes
    // before 1.
    EXPECT_EQ(windows.new_window_id(), (WindowId{2, 3}));
    EXPECT_EQ(windows.new_window_id(), (WindowId{1, 3}));
  });
  // Dropping the windows from the manager takes their native windows off the platform too.
  EXPECT_TRUE(f.platform->windows().empty());
}

TEST(WindowManager, AStaleIdIsFreedOnlyOnce) {
  // A manager alone is enough here: ids are handed out and freed without a window behind them.
  app::WindowManager windows;
  const WindowId id = windows.new_window_id();
  windows.free_window_id(id);
  windows.free_window_id(id);  // the slot is free already: nothing happens
  EXPECT_EQ(windows.new_window_id(), (WindowId{1, 3}));
  // Had the second call freed slot 1 again, it would be in the free list twice and this id would
  // have index 1 as well. A fresh slot shows that it was there once.
  EXPECT_EQ(windows.new_window_id(), (WindowId{2, 1}));
  windows.free_window_id(WindowId{0, 0});  // the sentinel is never freed
  // The next id comes from a new slot, not from index 0, so the call above put nothing in the free
  // list.
  EXPECT_EQ(windows.new_window_id(), (WindowId{3, 1}));
}

TEST(WindowBuilder, DefaultsAndTheTwelveFieldsOfItsDebugText) {
  const window::WindowBuilder builder = window::window_builder([](window::Window&, App&) { return RootView{}; });
  // The root view's type follows from what the closure returns; the test does not name it to the
  // builder.
  EXPECT_EQ(builder.root_view_type, xstd::TypeId::of<RootView>());
  // Neither the rem size nor the title bar appears in the debug text, so they are compared
  // directly.
  EXPECT_EQ(builder.rem_size, px(16));
  EXPECT_EQ(builder.title_bar, windowing::TitleBarBuilder{});
  EXPECT_EQ(builder.debug_text(),
            "WindowBuilder { window_bounds: None, is_focused: true, is_visible: true, window_kind: Normal, "
            "is_movable: true, is_movable_by_window_background: false, is_resizable: true, is_minimizable: true, "
            "display_id: None, window_background: Opaque, min_window_size: None, window_decorations: None }");

  window::WindowBuilder set = window::window_builder([](window::Window&, App&) { return RootView{}; })
                                  .set_window_bounds(WindowBounds::maximized(bounds(0, 25, 1440, 875)))
                                  .set_display_id(display::DisplayId{2})
                                  .set_resizable(false)
                                  .set_minimizable(false)
                                  .set_min_window_size(geometry::Size<geometry::Pixels>{px(300), px(200)})
                                  .set_title_bar_builder(std::nullopt);
  set.window_kind = windowing::WindowKind::PopUp;
  set.window_background = windowing::WindowBackgroundAppearance::Blurred;
  set.window_decorations = windowing::WindowDecorations::Client;
  set.tabbing_identifier = xstd::SharedString("chat");  // not printed
  // Optional fields are printed as Some(...) or None, and the fields set above replace their
  // defaults while the focus, visibility and movability flags keep theirs.
  EXPECT_EQ(set.debug_text(),
            "WindowBuilder { window_bounds: Some(Maximized(Bounds { origin: Point { x: 0 px, y: 25 px }, "
            "size: Size { 1440 px × 875 px } })), is_focused: true, is_visible: true, window_kind: PopUp, "
            "is_movable: true, is_movable_by_window_background: false, is_resizable: false, is_minimizable: false, "
            "display_id: Some(DisplayId(2)), window_background: Blurred, min_window_size: Some(Size { 300 px × "
            "200 px }), window_decorations: Some(Client) }");
  // The title bar was set to nullopt, which means none at all and differs from the default title
  // bar of a new builder.
  EXPECT_FALSE(set.title_bar);
}

TEST(WindowBuilder, TransparentTitleBarPutsTheTrafficLightsAtNine) {
  const windowing::TitleBarBuilder title_bar = windowing::transparent_title_bar_builder();
  EXPECT_TRUE(title_bar.transparent);
  EXPECT_FALSE(title_bar.title);
  EXPECT_EQ(title_bar.traffic_light_position, (geometry::Point<geometry::Pixels>{px(9), px(9)}));
  const windowing::TitleBarBuilder moved =
      windowing::transparent_title_bar_builder().set_traffic_light_position({px(12), px(20)});
  // Moving the lights keeps the rest of the title bar, so it is still transparent.
  EXPECT_TRUE(moved.transparent);
  EXPECT_EQ(moved.traffic_light_position, (geometry::Point<geometry::Pixels>{px(12), px(20)}));
}

TEST(WindowBuilder, ThePlatformsOptionsCarryTheBackgroundTheWindowIsMadeWith) {
  window::WindowBuilder builder = window::window_builder([](window::Window&, App&) { return RootView{}; });
  EXPECT_EQ(platform::PlatformWindowBuilder::from(builder).window_background,
            windowing::WindowBackgroundAppearance::Opaque);
  builder.window_background = windowing::WindowBackgroundAppearance::Transparent;
  // The options are made anew from the builder on each call, so they show the background as it is
  // at that moment.
  EXPECT_EQ(platform::PlatformWindowBuilder::from(builder).window_background,
            windowing::WindowBackgroundAppearance::Transparent);
}

TEST(WindowBoundsJson, WritesTheTypeFirstAndReadsBack) {
  struct Case {
    WindowBounds bounds;
    const char* text;
  };
  // Whole numbers are written with a decimal part, 900 as 900.0, and 0.1f comes out as 0.1 rather
  // than as the longer digits it has when widened to a double.
  const Case cases[] = {
      {WindowBounds::maximized(bounds(0, 25, 1440, 875)),
       R"({"type":"maximized","origin":{"x":0.0,"y":25.0},"size":{"width":1440.0,"height":875.0}})"},
      {WindowBounds::windowed(bounds(100, 80, 900, 576)),
       R"({"type":"windowed","origin":{"x":100.0,"y":80.0},"size":{"width":900.0,"height":576.0}})"},
      {WindowBounds::fullscreen(bounds(-0.5f, 0.1f, 1, 2)),
       R"({"type":"fullscreen","origin":{"x":-0.5,"y":0.1},"size":{"width":1.0,"height":2.0}})"},
  };
  for (const Case& c : cases) {
    // One text serves both directions, so the order of the keys matters for writing.
    EXPECT_EQ(xstd::json::to_string(c.bounds), c.text);
    EXPECT_EQ(xstd::json::from_str<WindowBounds>(c.text), c.bounds) << c.text;
  }
}

TEST(WindowBoundsJson, ReadsKeysInAnyOrderAndTheArrayForms) {
  const WindowBounds expected = WindowBounds::maximized(bounds(0, 25, 1440, 875));
  // The first text has its type near the end, whole numbers and an unknown key, which is passed
  // over. The second is an array in the order type, origin, size, and the third mixes a keyed
  // object with arrays for the point and the size.
  for (const char* text : {
           R"({"size":{"height":875,"width":1440},"origin":{"y":25,"x":0},"type":"maximized","extra":1})",
           R"(["maximized",{"x":0,"y":25},{"width":1440,"height":875}])",
           R"({"type":"maximized","origin":[0,25],"size":[1440,875]})",
       }) {
    EXPECT_EQ(xstd::json::from_str<WindowBounds>(text), expected) << text;
  }
}

TEST(WindowBoundsJson, ReadingErrors) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Variant names are matched with their case, so `Windowed` is unknown. In the array of four, the
  // type is taken off before the rest is counted, hence length 3 against the two fields of Bounds.
  const Case cases[] = {
      {R"({"origin":{"x":0,"y":0},"size":{"width":1,"height":1}})", "missing field `type`"},
      {R"({"type":"Windowed","origin":{"x":0,"y":0},"size":{"width":1,"height":1}})",
       "unknown variant `Windowed`, expected one of `windowed`, `maximized`, `fullscreen`"},
      {R"({"type":1,"origin":{"x":0,"y":0},"size":{"width":1,"height":1}})",
       "invalid type: integer `1`, expected variant identifier"},
      {R"("maximized")", "invalid type: string \"maximized\", expected internally tagged enum WindowBounds"},
      {R"(["windowed",[0,0],[1,1],[2,2]])", "invalid length 3, expected struct Bounds with 2 elements"},
      {R"({"type":"windowed","origin":[0,0,0],"size":[1,1]})", "invalid length 3, expected struct Point with 2 elements"},
      {R"({"type":"windowed","origin":[0,0],"size":[1]})", "invalid length 1, expected struct Size with 2 elements"},
      {R"({"type":"windowed","origin":{"x":0,"y":0}})", "missing field `size`"},
      {R"({"type":"windowed","origin":{"x":0,"y":0},"origin":{"x":0,"y":0},"size":[1,1]})",
       "duplicate field `origin`"},
  };
  for (const Case& c : cases) {
    const auto read = xstd::json::from_str<WindowBounds>(c.text);
    // Stops at a text that was read after all, since the next line needs an error to look at.
    ASSERT_FALSE(read) << c.text;
    // Just the beginning is compared, so a message may go on after the expected words.
    EXPECT_THAT(read.error().message(), ::testing::StartsWith(c.error)) << c.text;
  }
}

}  // namespace
}  // namespace zuda::tests
