/*
 * Draws whole frames in a test window and checks what they leave behind: the order and bounds of
 * prepaint and paint calls, the overlay shown, the hit test, the input handler, the views rebuilt,
 * the presented scene, the focus events and the cursor. Most tests build a frame through a
 * fixture, with elements whose hooks append lines to a shared log, and then compare that log or
 * the window's state with exact values. Tooltip, input handler and cursor requests are pushed
 * straight into the frame being built, so no widget is needed to raise them. Prompts and drags are
 * set up in the app or window before the draw.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "window/paint_fixture.h"
#include "window/silent_input_handler.h"
#include "window/window_fixture.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/drag.h"
#include "zuda/element/into_element.h"
#include "zuda/prompt/prompt_builder.h"
#include "zuda/prompt/prompt_handle.h"
#include "zuda/scene/scene.h"
#include "zuda/testing/styled_test_element.h"

namespace zuda::tests {
namespace {

using ::testing::ElementsAre;
using element::UniqueElementId;
using focus::FocusHandle;
using focus::FocusId;
using geometry::Bounds;
using geometry::Pixels;
using geometry::Point;
using geometry::px;
using geometry::relative;
using hitbox::HitboxBehavior;
using style::CursorStyle;
using style::Style;
using window::Window;
using zuda::testing::StyledTestElement;

using Log = std::shared_ptr<std::vector<std::string>>;

constexpr color::Hsla kRed{0.0f, 1.0f, 0.5f, 1.0f};

Style sized(float width, float height) {
  Style style;
  style.size = {px(width), px(height)};
  return style;
}

// Gives "(x, y) WxH", so a box of 10 by 10 at (5, 7) reads "(5, 7) 10x10". The expected log lines
// are spelled in this form.
std::string at(const Bounds<Pixels>& bounds) {
  return fmt::format("({}, {}) {}x{}", bounds.origin.x.value, bounds.origin.y.value, bounds.size.width.value,
                     bounds.size.height.value);
}

// An element that logs "<phase> <name> <bounds>" as it prepaints and paints.
StyledTestElement logged(std::string name, Style style, Log log) {
  // Both layers of lambda capture by value, because the hooks run during a draw, after this
  // function has returned. `phase` is a plain pointer, which works because the callers pass string
  // literals.
  const auto hook = [name, log](const char* phase) {
    return [name, log, phase](const UniqueElementId*, const Bounds<Pixels>& bounds, Window&, App&) {
      log->push_back(fmt::format("{} {} {}", phase, name, at(bounds)));
    };
  };
  return StyledTestElement(std::move(style)).on_prepaint(hook("prepaint")).on_paint(hook("paint"));
}

StyledTestElement logged_box(std::string name, float width, float height, Log log) {
  return logged(std::move(name), sized(width, height), std::move(log));
}

// A view drawn as a logged box: tooltips, drags.
struct BoxView {
  static constexpr std::string_view type_name = "zuda::tests::BoxView";
  std::string name;
  float width = 0;
  float height = 0;
  Log log;

  // Passes copies of the name and the log, so the view stays intact and can be rendered again in a
  // later frame.
  StyledTestElement render(Window&, Context<BoxView>&) { return logged_box(name, width, height, log); }
};

// A prompt view drawn as a logged box as large as the space it is given.
struct PromptBox {
  // The prompt test answers the prompt by emitting a PromptResponse from this view.
  static constexpr std::string_view type_name = "zuda::tests::PromptBox";
  using Events = event::Emits<prompt::PromptResponse>;
  FocusHandle focus;
  Log log;

  const FocusHandle& focus_handle() const { return focus; }
  StyledTestElement render(Window&, Context<PromptBox>&) {
    Style style;
    // Fractions of the space on offer rather than pixels, so the logged bounds reveal how much
    // room the prompt was given: 300x200 in a window of that size.
    style.size = {relative(1.0f), relative(1.0f)};
    return logged("prompt", std::move(style), log);
  }
};

struct DrawFixture : WindowFixture {
  // Shared, because views and hooks keep their own handles to it; lines they add during a draw
  // show up here.
  Log log = std::make_shared<std::vector<std::string>>();

  element::AnyView box_view(std::string name, float width, float height) {
    return update([&](AppManager& manager) {
      return element::AnyView(manager.app().new_entity<BoxView>(
          [&](Context<BoxView>&) { return BoxView{std::move(name), width, height, log}; }));
    });
  }
  zuda::testing::TestWindow& native() { return *platform->window(handle); }
  void resize(float width, float height) { native().simulate_resize({px(width), px(height)}, 1.0f); }
  std::optional<tooltip::TooltipBounds> shown_tooltip() {
    return in_window([](Window& window, App&) { return window.shown_tooltip_bounds(); });
  }
  // Shows a PromptBox over the window; its answer goes unread.
  Entity<PromptBox> show_prompt() {
    // The builder has to be in place before the prompt is raised, since it decides which view the
    // prompt gets. It captures its own handle to the log because the app keeps it beyond this
    // call.
    update([&](AppManager& manager) {
      manager.app().set_prompt_builder(prompt::PromptBuilder::custom(
          [log = log](windowing::PromptLevel, std::string_view, std::optional<std::string_view>,
                      std::span<const windowing::PromptButton>, prompt::PromptHandle handle, Window& window, App& app) {
            const Entity<PromptBox> view =
                app.new_entity<PromptBox>([&](Context<PromptBox>&) { return PromptBox{app.new_focus_handle(), log}; });
            return std::move(handle).with_view(view, window, app);
          }));
    });
    return in_window([](Window& window, App& app) {
      (void)window.prompt(windowing::PromptLevel::Info, "Quit?", std::nullopt, {}, app);
      // Dereferencing the downcast relies on the builder above having made a PromptBox. The entity
      // is returned so that a test can answer the prompt through it.
      return *window.pending_prompt()->view().entity().downcast<PromptBox>();
    });
  }
};

// A tooltip request for `view`, placed from `mouse`, whose check answers `visible`.
tooltip::TooltipRequest tooltip_request(std::uint64_t id, element::AnyView view, Point<Pixels> mouse, bool visible,
                                        Log log = nullptr) {
  // The check answers with a fixed value whatever the bounds are. With a log it also records them,
  // so a test can see where the tooltip was placed and whether the check ran at all; with the
  // default null log it stays silent.
  auto check = std::make_shared<const tooltip::TooltipVisibilityCheck>(
      [id, visible, log](const Bounds<Pixels>& bounds, Window&, App&) {
        if (log) log->push_back(fmt::format("check {} {}", id, at(bounds)));
        return visible;
      });
  return {{id}, {std::move(view), mouse, std::move(check)}};
}

//-----------------------------------------------------------------------------
// Deferred draws
//-----------------------------------------------------------------------------

TEST(DeferredDraws, RunAfterTheTreeByPriorityKeepingTheCallOrderOfEqualOnes) {
  DrawFixture f;
  f.draw([&](Window& window, App&) {
    // Written while the tree is being built, which makes it the marker that the deferred elements
    // must come after.
    f.log->push_back("root");
    // Priorities 1, 0, 1, 0 for a, b, c, d. Lower ones go first and equal ones keep their call
    // order, which gives b, d, a, c.
    for (const auto& [name, priority] : {std::pair{"a", 1}, std::pair{"b", 0}, std::pair{"c", 1}, std::pair{"d", 0}}) {
      window.defer_draw(element::into_any_element(logged_box(name, 10, 10, f.log)), {px(5), px(7)},
                        static_cast<std::size_t>(priority));
    }
  });
  // The same order holds for both phases, and the last prepaint comes before the first paint.
  EXPECT_THAT(*f.log, ElementsAre("root", "prepaint b (5, 7) 10x10", "prepaint d (5, 7) 10x10",
                                  "prepaint a (5, 7) 10x10", "prepaint c (5, 7) 10x10", "paint b (5, 7) 10x10",
                                  "paint d (5, 7) 10x10", "paint a (5, 7) 10x10", "paint c (5, 7) 10x10"));
  EXPECT_EQ(f.shown_tooltip(), std::nullopt) << "no tooltip was asked for";
}

TEST(DeferredDraws, AreDrawnUnderTheIdsAndTextStyleInForceWhereTheyWereDeferred) {
  DrawFixture f;
  // Filled in by the hook and read after the draw. They start empty, so a hook that never ran
  // fails the comparisons.
  std::optional<UniqueElementId> seen_id;
  std::optional<Pixels> seen_font_size;
  f.draw([&](Window& window, App&) {
    style::TextStyleRefinement larger;
    larger.font_size = px(30);
    // Both scopes close as soon as the inner lambda returns, well before the deferred element is
    // prepainted. The hook can see "menu" and 30 px only if the call recorded them and the draw
    // restores them.
    window.with_text_style(larger, [&] {
      window.element_id_stack().with_id(element::ElementId("menu"), [&] {
        window.defer_draw(element::into_any_element(StyledTestElement(sized(5, 5)).id(element::ElementId("item")).on_prepaint(
                              [&](const UniqueElementId* id, const Bounds<Pixels>&, Window& window, App&) {
                                // Copies the id out, since the pointer is only handed to the hook
                                // for the call.
                                seen_id = *id;
                                seen_font_size = window.text_style().font_size.to_pixels(px(16));
                              })),
                          {}, 0);
      });
    });
  });
  const entity::EntityId root = f.in_window([](Window& window, App&) { return window.root_view()->entity_id(); });
  // The path begins with the root view's entity id, followed by the enclosing "menu" and the
  // element's own "item".
  EXPECT_EQ(seen_id, UniqueElementId({element::ElementId(root), element::ElementId("menu"), element::ElementId("item")}));
  EXPECT_EQ(seen_font_size, px(30));
}

TEST(DeferredDrawsDeathTest, DeferringWhileTheDeferredDrawsArePrepaintedStops) {
  DrawFixture f;
  // Runs as a prepaint hook of an element that is itself deferred, so its own request arrives
  // while the deferred draws are being worked through.
  const auto defer_again = [](const UniqueElementId*, const Bounds<Pixels>&, Window& window, App&) {
    window.defer_draw(element::into_any_element(StyledTestElement(Style{})), {}, 0);
  };
  // Only sets the build step; the drawing happens inside the death test's statement, and so in its
  // child process.
  f.build = [&](Window& window, App&) {
    window.defer_draw(element::into_any_element(StyledTestElement(Style{}).on_prepaint(defer_again)), {}, 0);
  };
  EXPECT_DEATH(f.in_window([](Window& window, App& app) { window.draw(app); }),
               "cannot call defer_draw during deferred drawing");
}

//-----------------------------------------------------------------------------
// Overlays
//-----------------------------------------------------------------------------

TEST(TooltipOverlay, IsPlacedPastTheMouseAndPulledBackInsideTheWindow) {
  // The tooltip is 100x20 in each case. At mouse (10, 20) it goes to (11, 21). At x 750 it would
  // end at 851, beyond 800, so it flips to 750 - 1 - 100 = 649. In a window 130 wide with the
  // mouse at 50, the right side would end at 151 and the left would start at -51, so it is set to
  // 0. At y 590 it would end at 611, beyond 600, and flips to 590 - 1 - 20 = 569.
  struct Case {
    const char* name;
    geometry::Size<Pixels> viewport;
    Point<Pixels> mouse;
    Point<Pixels> origin;
  };
  const Case cases[] = {
      {"fits: one pixel right of and below the mouse", {px(800), px(600)}, {px(10), px(20)}, {px(11), px(21)}},
      {"past the right edge: one pixel left of the mouse", {px(800), px(600)}, {px(750), px(20)}, {px(649), px(21)}},
      {"no room on either side: the left edge", {px(130), px(600)}, {px(50), px(20)}, {px(0), px(21)}},
      {"past the bottom edge: one pixel above the mouse", {px(800), px(600)}, {px(10), px(590)}, {px(11), px(569)}},
  };
  for (const Case& c : cases) {
    DrawFixture f;
    f.resize(c.viewport.width.value, c.viewport.height.value);
    const element::AnyView tip = f.box_view("tip", 100, 20);
    f.draw([&](Window& window, App&) {
      window.next_frame().tooltip_requests.push_back(tooltip_request(1, tip, c.mouse, true, f.log));
    });
    const Bounds<Pixels> placed{c.origin, {px(100), px(20)}};
    EXPECT_EQ(f.shown_tooltip(), (tooltip::TooltipBounds{{1}, placed})) << c.name;
    // The check is given the final bounds, after any flip, and is asked before the tooltip is
    // prepainted.
    EXPECT_THAT(*f.log, ElementsAre("check 1 " + at(placed), "prepaint tip " + at(placed), "paint tip " + at(placed)))
        << c.name;
  }
}

TEST(TooltipOverlay, TheLastRequestWhoseCheckAcceptsIsShown) {
  struct Case {
    const char* name;
    bool first_visible;
    bool second_visible;
    // Id of the request expected to win, or empty when both decline.
    std::optional<std::uint64_t> shown;
  };
  const Case cases[] = {
      {"both accept: the later one", true, true, 2},
      {"the later one declines: the earlier one", true, false, 1},
      {"both decline: none", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    DrawFixture f;
    const element::AnyView first = f.box_view("first", 10, 10);
    const element::AnyView second = f.box_view("second", 10, 10);
    f.draw([&](Window& window, App&) {
      // No log is passed to the checks, so the shared log holds only the lines of the views that
      // are drawn.
      window.next_frame().tooltip_requests.push_back(tooltip_request(1, first, {}, c.first_visible));
      window.next_frame().tooltip_requests.emplace_back();  // emptied by a reused view: logged and skipped
      window.next_frame().tooltip_requests.push_back(tooltip_request(2, second, {}, c.second_visible));
    });
    const std::optional<tooltip::TooltipBounds> shown = f.shown_tooltip();
    EXPECT_EQ(shown ? std::optional(shown->id.value) : std::nullopt, c.shown) << c.name;
    // Only the shown tooltip is prepainted and painted.
    const std::size_t drawn = std::ranges::count_if(*f.log, [](const std::string& line) { return line.starts_with("paint"); });
    EXPECT_EQ(drawn, c.shown ? 1u : 0u) << c.name;
  }
}

TEST(TooltipOverlay, AnAbsentRequestIsLogged) {
  DrawFixture f;
  // Has to exist before the draw, so that the message is captured when it is logged.
  xlog::testing::LogCapture capture;
  f.draw([&](Window& window, App&) { window.next_frame().tooltip_requests.emplace_back(); });
  EXPECT_THAT(capture.messages(), ::testing::Contains("Unexpectedly absent TooltipRequest"));
  EXPECT_EQ(f.shown_tooltip(), std::nullopt);
}

TEST(DragOverlay, IsLaidOutAtItsContentSizeUnderThePointerAndSuppressesTooltips) {
  DrawFixture f;
  const element::AnyView dragged = f.box_view("dragged", 30, 12);
  const element::AnyView tip = f.box_view("tip", 10, 10);
  f.update([&](AppManager& manager) {
    // Sets a drag carrying an int, with the view to draw and an offset of (3, 4) from the view's
    // corner to the pointer.
    manager.app().set_drag(app::Drag{std::make_shared<const int>(7), xstd::TypeId::of<int>(), dragged, {px(3), px(4)}, {}});
  });
  f.draw([&](Window& window, App&) {
    // The check would accept and would log a line, so its absence below shows that a drag keeps it
    // from being asked.
    window.next_frame().tooltip_requests.push_back(tooltip_request(1, tip, {}, true, f.log));
  });
  // The test window's pointer is at its origin.
  EXPECT_THAT(*f.log, ElementsAre("prepaint dragged (-3, -4) 30x12", "paint dragged (-3, -4) 30x12"));
  EXPECT_EQ(f.shown_tooltip(), std::nullopt);
}

TEST(PromptOverlay, CoversTheWindowOverEverythingDrawnAndSuppressesTheDragAndTooltips) {
  DrawFixture f;
  f.resize(300, 200);
  const element::AnyView dragged = f.box_view("dragged", 30, 12);
  const element::AnyView tip = f.box_view("tip", 10, 10);
  f.update([&](AppManager& manager) {
    // No offset this time, so once the drag is drawn its corner sits exactly at the pointer, (0,
    // 0).
    manager.app().set_drag(app::Drag{std::make_shared<const int>(7), xstd::TypeId::of<int>(), dragged, {}, {}});
  });
  const Entity<PromptBox> prompt = f.show_prompt();
  // Used for both draws, so that the answered prompt is the only thing that differs between them.
  const WindowFixture::Build frame = [&](Window& window, App&) {
    window.defer_draw(element::into_any_element(logged_box("deferred", 10, 10, f.log)), {}, 0);
    window.next_frame().tooltip_requests.push_back(tooltip_request(1, tip, {}, true, f.log));
  };
  f.draw(frame);
  // The prompt comes after the deferred element in both phases and so lies on top of it. Neither
  // the dragged view nor a tooltip check appears, although both were set up.
  EXPECT_THAT(*f.log, ElementsAre("prepaint deferred (0, 0) 10x10", "prepaint prompt (0, 0) 300x200",
                                  "paint deferred (0, 0) 10x10", "paint prompt (0, 0) 300x200"));
  EXPECT_EQ(f.shown_tooltip(), std::nullopt);

  // Answers the prompt from its own view. The drag was only hidden and is still set, so the next
  // draw shows it again, and it now holds back the tooltip in the prompt's place.
  f.update([&](AppManager& manager) {
    manager.app().update_entity(prompt, [](PromptBox&, Context<PromptBox>& cx) { cx.emit(prompt::PromptResponse{0}); });
  });
  // Drops the first frame's lines, so the comparison below covers the second frame alone.
  f.log->clear();
  f.draw(frame);
  EXPECT_THAT(*f.log, ElementsAre("prepaint deferred (0, 0) 10x10", "prepaint dragged (0, 0) 30x12",
                                  "paint deferred (0, 0) 10x10", "paint dragged (0, 0) 30x12"))
      << "an answered prompt is taken down";
}

//-----------------------------------------------------------------------------
// Hit test, input handler, invalidation
//-----------------------------------------------------------------------------

TEST(Draw, HitTestsThePointerAgainstTheNewFrame) {
  DrawFixture f;
  // Kept from the build step so that the hit test can be compared with the id of this very hitbox.
  hitbox::HitboxId under = 0;
  f.draw([&](Window& window, App&) {
    under = window.insert_hitbox(rect(0, 0, 40, 40), HitboxBehavior::Normal).id;
    window.insert_hitbox(rect(50, 50, 10, 10), HitboxBehavior::Normal);
  });
  f.in_window([&](Window& window, App&) {
    // The pointer rests at (0, 0), inside the 40x40 hitbox and outside the one that starts at (50,
    // 50), so one id is reported.
    EXPECT_THAT(window.mouse_hit_test().ids, ElementsAre(under));
    EXPECT_EQ(window.mouse_hit_test().hover_hitbox_count, 1u);
  });
}

TEST(Draw, GivesTheFramesLastInputHandlerToThePlatformWindowAndTakesItBackBeforeTheNext) {
  DrawFixture f;
  // Serves only to compare addresses; the handler itself is owned by the frame and then by the
  // platform window.
  const input::InputHandler* last = nullptr;
  f.draw([&](Window& window, App& app) {
    for (int i = 0; i < 2; ++i) {
      auto handler = std::make_unique<SilentInputHandler>();
      // Overwritten in each round, so after the loop it points to the second handler, the one
      // expected to win.
      last = handler.get();
      window.next_frame().input_handlers.emplace_back(input::PlatformInputHandler{window.downgrade(app).input_entry(), std::move(handler)});
    }
  });
  ASSERT_NE(f.native().input_handler(), nullptr);
  EXPECT_EQ(f.native().input_handler()->handler.get(), last);
  // Two were registered and the last one moved out to the platform window, which leaves one in the
  // frame.
  f.in_window([](Window& window, App&) { EXPECT_EQ(window.rendered_frame().input_handlers.size(), 1u); });

  // A frame that registers none leaves the platform window without one.
  f.draw([](Window&, App&) {});
  EXPECT_EQ(f.native().input_handler(), nullptr);
}

struct Leaf {
  static constexpr std::string_view type_name = "zuda::tests::Leaf";
  StyledTestElement render(Window&, Context<Leaf>&) { return StyledTestElement(sized(5, 5)); }
};

// Draws the leaf as a child view, which is what makes a notified leaf concern this view as well.
struct Middle {
  static constexpr std::string_view type_name = "zuda::tests::Middle";
  Entity<Leaf> leaf;
  StyledTestElement render(Window&, Context<Middle>&) { return StyledTestElement(Style{}).child(leaf); }
};

// The root view: a middle view holding a leaf, and a sibling leaf; it
// records, as it prepaints, which of the four views the draw rebuilds.
struct Nest {
  static constexpr std::string_view type_name = "zuda::tests::Nest";
  Entity<Middle> middle;
  Entity<Leaf> sibling;
  // Shared with the test, which reads the answers after each draw without having to reach into the
  // window.
  std::shared_ptr<std::vector<bool>> dirty;

  StyledTestElement render(Window&, Context<Nest>& cx) {
    // Fixes the order of the answers: root, middle, leaf, sibling. The expected lists in the test
    // follow it.
    const std::vector<entity::EntityId> ids{cx.entity_id(), middle.entity_id(), middle.read(cx).leaf.entity_id(),
                                            sibling.entity_id()};
    return StyledTestElement(Style{})
        .on_prepaint([ids, dirty = dirty](const UniqueElementId*, const Bounds<Pixels>&, Window& window, App&) {
          // Cleared first, so the vector describes only the latest frame. The question is asked
          // during prepaint because the set of dirty views is emptied once painting is done.
          dirty->clear();
          for (const entity::EntityId id : ids) dirty->push_back(window.is_view_dirty(id));
        })
        .child(middle)
        .child(sibling);
  }
};

TEST(Draw, ANotifiedViewAndTheViewsThatDrawItAreRebuilt) {
  AppFixture f;
  auto dirty = std::make_shared<std::vector<bool>>();
  // Created before the window, so that the test keeps a handle to notify it through later.
  Entity<Leaf> leaf = f.update([](AppManager& manager) { return manager.app().new_entity<Leaf>([](auto&) { return Leaf{}; }); });
  const windowing::AnyWindowHandle handle = f.update([&](AppManager& manager) {
    return *manager.new_window(window::window_builder([&](Window&, App& app) {
      Entity<Middle> middle = app.new_entity<Middle>([&](auto&) { return Middle{leaf}; });
      Entity<Leaf> sibling = app.new_entity<Leaf>([](auto&) { return Leaf{}; });
      return Nest{middle, sibling, dirty};
    }));
  });
  // Opening the window already drew a frame, so the vector is filled without an explicit draw. A
  // missed hook would leave it empty and fail here.
  EXPECT_THAT(*dirty, ElementsAre(false, false, false, false)) << "the first frame";

  // Only the leaf is notified. The middle view and the root are marked because they draw it, while
  // the sibling, of the same type, stays unmarked.
  f.update([&](AppManager& manager) { leaf.update(manager.app(), [](Leaf&, Context<Leaf>& cx) { cx.notify(); }); });
  f.update_window(handle, [](Window& window, App& app) { window.draw(app); }).value();
  EXPECT_THAT(*dirty, ElementsAre(true, true, true, false)) << "root, middle, leaf, sibling";

  f.update_window(handle, [](Window& window, App& app) {
    window.draw(app);
    EXPECT_FALSE(window.is_view_dirty(window.root_view()->entity_id())) << "the set is emptied after painting";
  }).value();
  EXPECT_THAT(*dirty, ElementsAre(false, false, false, false)) << "nothing notified since";
}

// A white page with 10 px of padding holding a red 100 × 20 box and, below
// it, "Hi" in red 16 px type (the fake text system: 8 px advances, 26 px lines).
struct Page {
  static constexpr std::string_view type_name = "zuda::tests::Page";

  StyledTestElement render(Window&, Context<Page>&) {
    Style page;
    page.background = color::white();
    // Pushes the content 10 px in on each side: the box starts at (10, 10), and the text starts
    // below it at y = 10 + 20 = 30.
    page.padding = geometry::Edges<geometry::DefiniteLength>::all(px(10));
    Style box = sized(100, 20);
    box.background = kRed;
    Style text;
    text.text.color = kRed;
    return StyledTestElement(page).child(StyledTestElement(box)).child(StyledTestElement(text).child("Hi"));
  }
};

TEST(Draw, AWindowOfBoxesAndTextPresentsItsQuadsAndGlyphs) {
  AppFixture f;
  const windowing::AnyWindowHandle handle = f.update([](AppManager& manager) {
    return *manager.new_window(window::window_builder([](Window&, App&) { return Page{}; }));
  });
  zuda::testing::TestWindow& native = *f.platform->window(handle);
  EXPECT_EQ(native.presents(), 0) << "the first frame is drawn when the window opens, not presented";
  // Stands in for the platform asking for a frame, which is what leads to the first present.
  native.simulate_request_frame();
  // An assertion rather than an expectation, because the lines below take the last presented scene
  // and need one to exist.
  ASSERT_EQ(native.presents(), 1);

  const scene::Scene& scene = native.presented_scenes().back();
  ASSERT_EQ(scene.quads().size(), 2u);
  // The page comes first and the box second, so the background lies beneath its content. The 66 is
  // the padding, the box, one line of text and the padding again.
  EXPECT_EQ(scene.quads()[0].bounds, scaled_rect(0, 0, 1024, 66)) << "the window's width; 10 + 20 + 26 + 10 high";
  EXPECT_EQ(scene.quads()[0].fill.color, color::white());
  EXPECT_EQ(scene.quads()[1].bounds, scaled_rect(10, 10, 100, 20));
  EXPECT_EQ(scene.quads()[1].fill.color, kRed);
  ASSERT_EQ(scene.monochrome_sprites().size(), 2u) << "H and i";
  // Starts left of the smallest x allowed, so the first glyph passes the ordering check and the
  // second must lie strictly to the right of it.
  float previous_x = 0;
  for (const scene::MonochromeSprite& glyph : scene.monochrome_sprites()) {
    EXPECT_EQ(glyph.color, kRed);
    // Inside the text's line: x from 10, y from 30, 16 wide and 26 high.
    EXPECT_GE(glyph.bounds.origin.x.value, 10);
    // Two advances of 8 px from x = 10 end at 26, and a line of 26 px from y = 30 ends at 56.
    EXPECT_LE(glyph.bounds.origin.x.value + glyph.bounds.size.width.value, 26);
    EXPECT_GE(glyph.bounds.origin.y.value, 30);
    EXPECT_LE(glyph.bounds.origin.y.value + glyph.bounds.size.height.value, 56);
    EXPECT_GT(glyph.bounds.origin.x.value, previous_x);
    previous_x = glyph.bounds.origin.x.value;
  }
}

//-----------------------------------------------------------------------------
// Focus events
//-----------------------------------------------------------------------------

struct FocusEventFixture : DrawFixture {
  // Made while the members are initialised, through the base fixture, which is complete by then.
  FocusHandle outer = new_handle(), inner = new_handle();
  std::vector<std::string> events;
  // Declared after `events`, so the listeners' subscriptions are dropped before the vector those
  // listeners write to.
  std::vector<subscription::Subscription> subscriptions;

  FocusEventFixture() {
    // `inner` is drawn inside `outer`.
    build = [this](Window& window, App&) {
      // The pushes and pops must pair up. The second node is opened before the first is closed,
      // and this nesting is what makes the path to `inner` read [outer inner].
      window::push_dispatch_node(window);
      window.set_focus_handle(outer);
      window::push_dispatch_node(window);
      window.set_focus_handle(inner);
      window::pop_dispatch_node(window);
      window::pop_dispatch_node(window);
    };
    // The handles are named in these listeners through `this`, so the fixture must stay where it
    // is once they are registered.
    in_window([this](Window& window, App&) {
      subscriptions.push_back(window.on_focus_lost([this](Window&, App&) {
        events.push_back("lost");
        return true;
      }));
      subscriptions.push_back(window.on_focus([this](const focus::WindowFocusEvent& event, Window&, App&) {
        events.push_back(fmt::format("{} -> {}", name(event.previous_focus_path), name(event.current_focus_path)));
        return true;
      }));
    });
  }

  FocusHandle new_handle() {
    return update([](AppManager& manager) { return manager.app().new_focus_handle(); });
  }
  std::string name(const std::vector<FocusId>& path) const {
    std::vector<std::string> names;
    // Lists the ids from the outermost inwards. An id belonging to neither handle shows as "?", so
    // an unexpected one is visible in the failure text.
    for (const FocusId id : path) names.push_back(id == outer.focus_id() ? "outer" : id == inner.focus_id() ? "inner" : "?");
    return fmt::format("[{}]", fmt::join(names, " "));
  }
  // `change(Window&)`, then a draw; the events it reported.
  template <typename F>
  std::vector<std::string> step(F change) {
    // Forgets earlier events first, so each step reports only its own change.
    events.clear();
    in_window([&](Window& window, App& app) {
      // The change has to come before the draw, since the paths compared in the events belong to
      // drawn frames.
      change(window);
      window.draw(app);
    });
    return events;
  }
};

TEST(FocusEvents, ReportTheFocusPathsOfEachChangeAndLosingFocusBeforeTheListeners) {
  FocusEventFixture f;
  EXPECT_THAT(f.step([&](Window& window) { window.focus(f.inner); }), ElementsAre("[] -> [outer inner]"));
  EXPECT_THAT(f.step([](Window&) {}), ElementsAre()) << "no change, no event";
  EXPECT_THAT(f.step([&](Window& window) { window.focus(f.outer); }), ElementsAre("[outer inner] -> [outer]"));
  // Blurring leaves no focused element, so the lost-focus listener speaks first and the path
  // change to an empty path follows.
  EXPECT_THAT(f.step([](Window& window) { window.blur(); }), ElementsAre("lost", "[outer] -> []"));
}

TEST(FocusEvents, AnInactiveWindowReportsEmptyPaths) {
  FocusEventFixture f;
  (void)f.step([&](Window& window) { window.focus(f.inner); });

  // Focus itself is not touched here; only the window's active state changes, and the path is
  // reported as empty because of it.
  f.native().simulate_active_status_change(false);
  f.platform->dispatcher().run_until_parked();  // reported a loop turn later
  EXPECT_THAT(f.step([](Window&) {}), ElementsAre("[outer inner] -> []")) << "deactivated";
  // The focus did move from inner to outer, so an event is sent, but with the window inactive both
  // of its paths are empty.
  EXPECT_THAT(f.step([&](Window& window) { window.focus(f.outer); }), ElementsAre("[] -> []"))
      << "a focus change while inactive";
  f.native().simulate_active_status_change(true);
  f.platform->dispatcher().run_until_parked();
  // Shows `outer`, the handle focused during the inactive spell, and not `inner`, which had focus
  // when the window was deactivated.
  EXPECT_THAT(f.step([](Window&) {}), ElementsAre("[] -> [outer]")) << "activated without a focus change";
}

//-----------------------------------------------------------------------------
// Cursor
//-----------------------------------------------------------------------------

TEST(Cursor, AWindowWideRequestWinsOverHoveredOnesAndTheLastOfEachKindCounts) {
  // Decides which hitbox a request is tied to: the one under the pointer, the one away from it, or
  // none at all.
  enum class Where { Hovered, Elsewhere, WindowWide };
  struct Request {
    Where where;
    CursorStyle style;
  };
  struct Case {
    const char* name;
    std::vector<Request> requests;
    CursorStyle expected;
  };
  const Case cases[] = {
      {"none: the arrow", {}, CursorStyle::Arrow},
      {"over a hovered hitbox", {{Where::Hovered, CursorStyle::PointingHand}}, CursorStyle::PointingHand},
      {"over a hitbox elsewhere: the arrow", {{Where::Elsewhere, CursorStyle::PointingHand}}, CursorStyle::Arrow},
      {"the last hovered",
       {{Where::Hovered, CursorStyle::IBeam}, {Where::Hovered, CursorStyle::PointingHand}},
       CursorStyle::PointingHand},
      {"window-wide, even asked first",
       {{Where::WindowWide, CursorStyle::IBeam}, {Where::Hovered, CursorStyle::PointingHand}},
       CursorStyle::IBeam},
      {"the last window-wide",
       {{Where::WindowWide, CursorStyle::IBeam},
        {Where::WindowWide, CursorStyle::Crosshair},
        {Where::Hovered, CursorStyle::PointingHand}},
       CursorStyle::Crosshair},
  };
  for (const Case& c : cases) {
    DrawFixture f;
    f.draw([&](Window& window, App&) {
      // The test window's pointer is at its origin.
      const hitbox::HitboxId hovered = window.insert_hitbox(rect(0, 0, 40, 40), HitboxBehavior::Normal).id;
      // Starts at (50, 50), away from the pointer, so a request tied to it must have no effect.
      const hitbox::HitboxId elsewhere = window.insert_hitbox(rect(50, 50, 10, 10), HitboxBehavior::Normal).id;
      for (const Request& request : c.requests) {
        // Stays empty for a window-wide request, which is how a request without a hitbox is
        // expressed.
        std::optional<hitbox::HitboxId> id;
        if (request.where == Where::Hovered) id = hovered;
        if (request.where == Where::Elsewhere) id = elsewhere;
        // Pushed in the order of the table, since the cases about the last request depend on that
        // order.
        window.next_frame().cursor_styles.push_back({id, request.style});
      }
    });
    // Guards the back() below, which must not be called on an empty list.
    ASSERT_FALSE(f.platform->cursor_styles().empty()) << c.name;
    // The platform keeps a list of the styles it was given; the latest is the one left by this
    // draw.
    EXPECT_EQ(f.platform->cursor_styles().back(), c.expected) << c.name;
  }
}

TEST(Cursor, AnInactiveWindowLeavesTheCursorAlone) {
  DrawFixture f;
  f.native().simulate_active_status_change(false);
  // Lets the status change reach the window before the count is taken and the frame is drawn.
  f.platform->dispatcher().run_until_parked();
  // Compared as a count, because styles may have been set before the window became inactive.
  const std::size_t before = f.platform->cursor_styles().size();
  // A window-wide request would win in an active window, so an unchanged count is down to the
  // window being inactive.
  f.draw([](Window& window, App&) { window.next_frame().cursor_styles.push_back({std::nullopt, CursorStyle::IBeam}); });
  EXPECT_EQ(f.platform->cursor_styles().size(), before);
}

}  // namespace
}  // namespace zuda::tests
