/*
 * Checks the dialog's animation formulas and sizes as plain functions, then plays whole dialogs in
 * a simulated window. DialogSetup draws a page with a trigger and a popper root; a click on the
 * trigger builds the dialog, and a dismissal plays the exit before the completion event arrives
 * and the popper is removed. The tests advance time in small steps and read the panel and the
 * backdrop back from the drawn quads, which they find by colour. Whatever goes into the dialog's
 * state, such as the child and the style callback, is read when its content is built and so must
 * be set before opening.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "../popper/popper_test_support.h"
#include "geometry/absolute_length.h"
#include "zuda/app/app_manager.h"
#include "headless/dialog/dialog_content.h"
#include "headless/popper/popper_root.h"
#include "zuda/subscription/subscription.h"

namespace headless::tests {
namespace {

using dialog::DialogContent;
using geometry::px;
using zuda::app::App;
using zuda::testing::box_at;
using zuda::window::Window;

TEST(DialogPanelFrames, FadeAndDropInThenFadeAndMoveDownOut) {
  struct Case {
    bool dismissed;
    float p;
    float opacity;
    float top_rems;
  };
  // With p running from 0 to 1, the entry has opacity p and a top of -2 × (1 - p) rem; the exit
  // has opacity 1 - p and a top of 2 × p rem. Halfway in gives 0.5 and -1, halfway out 0.5 and 1.
  for (const Case& c : {Case{false, 0, 0, -2}, Case{false, 0.5f, 0.5f, -1}, Case{false, 1, 1, 0},
                        Case{true, 0, 1, 0}, Case{true, 0.5f, 0.5f, 1}, Case{true, 1, 0, 2}}) {
    const dialog::DialogPanelFrame frame = dialog::dialog_panel_frame(c.dismissed, c.p);
    EXPECT_FLOAT_EQ(frame.opacity, c.opacity);
    EXPECT_FLOAT_EQ(frame.top_rems, c.top_rems);
  }
  // Without a dismissed flag there is no opacity to apply. With one, the progress is used as it is
  // on entry and as 1 - 0.2 = 0.8 on exit.
  EXPECT_EQ(popper::popper_backdrop_opacity(std::nullopt, 0.2f), std::nullopt);
  EXPECT_FLOAT_EQ(*popper::popper_backdrop_opacity(false, 0.2f), 0.2f);
  EXPECT_FLOAT_EQ(*popper::popper_backdrop_opacity(true, 0.2f), 0.8f);
}

TEST(DialogGeometry, PaddingAndRadiusBySize) {
  zuda::app::AppManager manager;
  std::vector<geometry::AbsoluteLength> spacing, radius;
  for (int i = 0; i < 8; ++i) {
    // The values encode their index, so a result shows which entry was picked: a padding of 40 can
    // only be spacing[4].
    spacing.emplace_back(px(10.0f * static_cast<float>(i)));
    radius.emplace_back(px(static_cast<float>(i)));
  }
  struct Case {
    std::uint8_t size;
    float padding;
    float radius;
  };
  // The padding is taken two entries above the size, from index 2 for size 0 to index 5 for size
  // 3. The radius uses index 3 for the two smaller sizes and index 4 for the two larger ones.
  for (const Case& c : {Case{0, 20, 3}, Case{1, 30, 3}, Case{2, 40, 4}, Case{3, 50, 4}}) {
    dialog::DialogContentState state = dialog::DialogContentState::new_(manager.app());
    state.size = c.size;
    const zuda::style::StyleRefinement style = dialog::refine_dialog_content_geometry({}, state, spacing, radius);
    // Two opposite sides, and below them two opposite corners, stand for the rest.
    EXPECT_EQ(style.padding.left, geometry::DefiniteLength(px(c.padding)));
    EXPECT_EQ(style.padding.bottom, geometry::DefiniteLength(px(c.padding)));
    EXPECT_EQ(style.corner_radii.top_left, geometry::AbsoluteLength(px(c.radius)));
    EXPECT_EQ(style.corner_radii.bottom_right, geometry::AbsoluteLength(px(c.radius)));
  }
}

// A dialog root over a trigger at (10, 10) on a page that counts its clicks;
// the dialog's panel is 200 px wide, of hue 0.3, and holds a 100 × 50 child
// when `with_child`: `child` when set, else a plain box.
struct DialogSetup {
  bool with_child = true;
  std::shared_ptr<const popper::PanelChild> child;
  // Replaced whenever the popper asks for its content, so it refers to the dialog built most
  // recently and is empty until the first opening.
  std::optional<zuda::entity::Entity<DialogContent>> dialog;
  std::vector<int> completions;  // one entry per DismissCompletedEvent
  std::vector<zuda::subscription::Subscription> subscriptions;
  // Copied into the state when the content is built, so setting it after opening has no effect on
  // that dialog.
  zuda::style::StyleCallback on_style;
  int page_clicks = 0;
  // Looked up again on each frame of the page.
  std::optional<zuda::focus::FocusHandle> page_stop;  // a tab stop behind the dialog, when set

  // The callbacks capture `this`, so the setup has to stay at the address where it was built.
  testing::PopperScenario scenario{[this](Window&, App&) {
    zuda::components::Div page = box_at(0, 0, 800, 600);
    page.interactivity().element_id = zuda::element::ElementId("Page");
    page.interactivity().on_click([this](const zuda::mouse::ClickEvent&, Window&, App&) { ++page_clicks; });
    // Placed well away from the centred panel, so focus on it cannot be mistaken for focus in the
    // dialog.
    if (page_stop) page = std::move(page).child(box_at(600, 500, 50, 20).focusable(*page_stop));
    return std::move(page).child(
        popper::PopperRoot<DialogContent>("dialog")
            .set_popper_anchor(popper::popper_anchor_center())
            .set_popper_trigger(box_at(10, 10, 50, 20))
            .on_popper_content([this](Window&, App& app) {
              dialog = dialog::dialog_content_entity(app);
              subscriptions.push_back(app.on_notify_entity_event<zuda::event::DismissCompletedEvent>(
                  *dialog, [this](const zuda::event::DismissCompletedEvent&, App&) { completions.push_back(1); }));
              dialog->update(app, [&](DialogContent& content, zuda::entity::Context<DialogContent>&) {
                auto state = content.state_ref_mut();
                // Centred in the 800 px page, 200 px of width put the settled left edge at (800 -
                // 200) / 2 = 300.
                state->center_width = px(200);
                state->on_style = on_style;
                // This colour marks the panel: panel() searches the drawn quads for it.
                state->style.background = zuda::style::Background(shade(0.3f));
                if (!with_child) state->style.size.height = geometry::Length(px(50));  // an empty box still shows
                // The callback is stored, not its result, so the child can be built anew when it
                // is needed.
                if (with_child) state->on_child = child ? child : std::make_shared<const popper::PanelChild>([](Window&, App&) {
                  return zuda::element::into_any_element(zuda::testing::sized_box(100, 50));
                });
              });
              return dialog;
            }));
  }};

  // The panel is found even at alpha 0, as the first frame of the entry shows, so an empty result
  // means it was not drawn at all. The tests dereference the result only while a dialog is on
  // screen.
  std::optional<DrawnQuad> panel() {
    const std::vector<DrawnQuad> found = quads_of(scenario, shade(0.3f));
    if (found.empty()) return std::nullopt;
    return found.front();
  }
  // The backdrop is the black quad; its alpha is what the animation changes.
  std::optional<float> backdrop_alpha() {
    const std::vector<DrawnQuad> found = quads_of(scenario, color::Hsla{0, 0, 0, 1});
    if (found.empty()) return std::nullopt;
    return found.front().alpha;
  }
};

// The setup is kept apart from the GoogleTest base so that a plain test can build several of them,
// one for each of its cases.
struct DialogFixture : ::testing::Test, DialogSetup {};

TEST_F(DialogFixture, FadesAndDropsInOverItsAnimationThenStays) {
  // (20, 20) lies inside the 50 × 20 trigger at (10, 10).
  scenario.open(20, 20);
  ASSERT_EQ(scenario.popper_count(), 1u);
  // (600 - 50) / 2 = 275 is the settled top; the panel starts 2 rem above.
  EXPECT_FLOAT_EQ(panel()->alpha, 0.0f);
  EXPECT_FLOAT_EQ(*backdrop_alpha(), 0.0f);
  scenario.play(std::chrono::milliseconds(80));
  const DrawnQuad halfway = *panel();
  // Wide limits, because only being partway matters here, not the exact easing or frame times.
  EXPECT_GT(halfway.alpha, 0.3f);
  EXPECT_LT(halfway.alpha, 0.8f);
  // 2 rem are 32 px here, so the panel is somewhere between its starting top of 243 and its
  // settled top of 275.
  EXPECT_GT(halfway.bounds.origin.y, px(275 - 32));
  EXPECT_LT(halfway.bounds.origin.y, px(275));
  scenario.play(testing::kPastAnimations);
  EXPECT_FLOAT_EQ(panel()->alpha, 1.0f);
  EXPECT_EQ(panel()->bounds.origin, (geometry::Point<geometry::Pixels>{px(300), px(275)}));
  // The backdrop settles at 0.3 and stays translucent, while the panel becomes fully opaque.
  EXPECT_FLOAT_EQ(*backdrop_alpha(), 0.3f);
  EXPECT_TRUE(completions.empty()) << "the opening's end emits nothing";
}

TEST_F(DialogFixture, EscapeTwiceThenABackdropClickPlayOneExitAndCompleteOnceAfterIt) {
  scenario.open(20, 20);
  scenario.play(testing::kPastAnimations);
  scenario.pointer().key_down("escape");
  scenario.settle();
  // Long enough for the exit to have begun, short enough for it to be still running.
  scenario.play(std::chrono::milliseconds(48));
  const float fading = panel()->alpha;
  EXPECT_LT(fading, 1.0f);
  scenario.pointer().key_down("escape");
  // x = 700 is to the right of the panel, which spans 300 to 500, so the click meets the backdrop.
  scenario.pointer().click(700, 20);
  scenario.settle();
  // A restarted exit would jump back to an alpha near 1, above the value taken before.
  EXPECT_LE(panel()->alpha, fading) << "later dismissals do not restart the exit";
  EXPECT_TRUE(completions.empty()) << "not before the exit has played";
  scenario.play(testing::kPastAnimations);
  // Three dismissals, one completion, and by then the popper is gone as well.
  EXPECT_EQ(completions.size(), 1u);
  EXPECT_EQ(scenario.popper_count(), 0u);
  EXPECT_FALSE(panel().has_value());
}

// A confirm button that closes the dialog, pressed twice in a row by the
// pointer or the keyboard: the dismissed dialog takes no more input while it
// fades out, so the command runs once. Until the exit ends, the backdrop
// still keeps the pointer from the page; afterwards the page has it again.
TEST(DialogConfirm, ASecondPressWhileTheDialogFadesOutConfirmsNothing) {
  enum class Press { DoubleClick, SpaceTwice };
  for (const Press press : {Press::DoubleClick, Press::SpaceTwice}) {
    SCOPED_TRACE(press == Press::DoubleClick ? "double click" : "space twice");
    DialogSetup f;
    int confirms = 0;
    std::optional<zuda::focus::FocusHandle> confirm_focus;
    f.child = std::make_shared<const popper::PanelChild>([&](Window&, App& app) {
      // Made once and reused: a new handle on a later build would not be the one the window has
      // focused.
      if (!confirm_focus) confirm_focus = app.new_focus_handle();
      zuda::components::Div confirm = zuda::testing::sized_box(100, 50).focusable(*confirm_focus);
      confirm.interactivity().element_id = zuda::element::ElementId("Confirm");
      confirm.interactivity().on_click([&](const zuda::mouse::ClickEvent&, Window&, App& app) {
        ++confirms;
        // Sending the dismiss event on the dialog's entity closes it, much as a real confirm
        // button would.
        app.notify_entity_event(f.dialog->entity_id(), zuda::event::DismissEvent{});
      });
      return zuda::element::into_any_element(std::move(confirm));
    });
    f.scenario.open(20, 20);
    f.scenario.play(testing::kPastAnimations);
    // Starts the count afresh, so only clicks made after the dialog opened are judged.
    f.page_clicks = 0;
    if (press == Press::SpaceTwice) {
      // Key presses go to the focused element, so the button must have the focus before space can
      // press it.
      f.scenario.update([&](Window& window, App&) { window.focus(*confirm_focus); });
      f.scenario.settle();
    }
    for (int time = 0; time < 2; ++time) {
      if (press == Press::DoubleClick) {
        f.scenario.pointer().click(350, 300);  // the confirm button, at the panel's top left
      } else {
        f.scenario.pointer().key_down("space");
        f.scenario.pointer().key_up("space");
      }
      f.scenario.settle();
      // 32 ms leave the exit unfinished, so the second press arrives while the panel is still
      // visible.
      f.scenario.play(std::chrono::milliseconds(32));
    }
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(f.page_clicks, 0) << "nothing reached the page under the panel";
    // Beside the panel, so this tests the backdrop alone, still before the exit has ended.
    f.scenario.pointer().click(700, 50);  // on the fading backdrop
    EXPECT_EQ(f.page_clicks, 0) << "the fading backdrop let the click through";
    f.scenario.play(testing::kPastAnimations);
    EXPECT_EQ(f.scenario.popper_count(), 0u);
    f.scenario.pointer().click(700, 50);
    EXPECT_EQ(f.page_clicks, 1) << "the page has the pointer once the exit has ended";
  }
}

TEST_F(DialogFixture, TabAndShiftTabWalkTheDialogsStopsOnlyAndWrap) {
  std::vector<zuda::focus::FocusHandle> stops;
  // The handles are created up front, so the ids compared at the end are those of the elements the
  // child callback builds.
  scenario.update([&](Window&, App& app) {
    page_stop = app.new_focus_handle().tab_stop(true);
    for (int i = 0; i < 2; ++i) stops.push_back(app.new_focus_handle().tab_stop(true));
  });
  child = std::make_shared<const popper::PanelChild>([&](Window&, App&) {
    return zuda::element::into_any_element(zuda::components::div()
                                               .child(zuda::testing::sized_box(100, 20).focusable(stops[0]))
                                               .child(zuda::testing::sized_box(100, 20).focusable(stops[1])));
  });
  scenario.open(20, 20);
  scenario.play(testing::kPastAnimations);
  std::vector<std::optional<zuda::focus::FocusId>> visited;
  // Forward from the panel gives a, b and then a again by wrapping; backward from a wraps to b and
  // then returns to a.
  for (const char* key : {"tab", "tab", "tab", "shift-tab", "shift-tab"}) {
    scenario.pointer().key_down(key);
    scenario.settle();
    visited.push_back(scenario.focused());
  }
  const zuda::focus::FocusId a = stops[0].focus_id();
  const zuda::focus::FocusId b = stops[1].focus_id();
  EXPECT_EQ(visited, (std::vector<std::optional<zuda::focus::FocusId>>{a, b, a, b, a}))
      << "never the stop behind the backdrop";
  // Escape works only if the focus is still somewhere the dialog listens, so this also confirms
  // that wrapping did not lose it.
  scenario.close_with_escape();
  EXPECT_EQ(scenario.popper_count(), 0u) << "the focus stayed where escape closes the dialog";
}

TEST_F(DialogFixture, TabInADialogWithoutStopsKeepsTheFocusOnIt) {
  // The page's stop is the only tab stop in the window, so focus that leaves the dialog would land
  // there and be noticed.
  scenario.update([&](Window&, App& app) { page_stop = app.new_focus_handle().tab_stop(true); });
  scenario.open(20, 20);
  scenario.play(testing::kPastAnimations);
  // With no stop inside, the dialog itself has the focus after opening, and both directions must
  // leave it there.
  const std::optional<zuda::focus::FocusId> panel = scenario.focused();
  for (const char* key : {"tab", "shift-tab"}) {
    scenario.pointer().key_down(key);
    scenario.settle();
    EXPECT_EQ(scenario.focused(), panel) << key;
  }
}

TEST_F(DialogFixture, AnEmptyPanelStillAnimatesAndDismisses) {
  // Set before opening; the content then gets a fixed height of 50 px, without which there would
  // be no panel quad to measure.
  with_child = false;
  scenario.open(20, 20);
  EXPECT_FLOAT_EQ(panel()->alpha, 0.0f);
  scenario.play(testing::kPastAnimations);
  EXPECT_FLOAT_EQ(panel()->alpha, 1.0f);
  scenario.close_with_escape();
  EXPECT_EQ(completions.size(), 1u);
  EXPECT_EQ(scenario.popper_count(), 0u);
}

TEST_F(DialogFixture, AStyleCallbackThatAddsAppliesOncePerFrameNotCumulatively) {
  on_style = std::make_shared<const std::function<void(zuda::style::StyleRefinement&)>>(
      [](zuda::style::StyleRefinement& style) {
        // The callback builds on the margin it is given. If its result were written back to the
        // state, each frame would add another pixel.
        const float before = style.margin.top ? style.margin.top->number() : 0.0f;
        style.margin.top = geometry::Length(px(before + 1));
      });
  scenario.open(20, 20);
  // Enough frames to make an accumulated margin unmistakable.
  for (int frame = 0; frame < 100; ++frame) scenario.pointer().redraw();
  const auto margin = scenario.update([&](Window&, App& app) {
    return dialog->read(app).state()->borrow()->style.margin.top;
  });
  EXPECT_FALSE(margin.has_value()) << "the stored style is left as it was";
  scenario.play(testing::kPastAnimations);
  // The tolerance of 1 px covers the shift one pixel of margin may cause, while a hundred would
  // move the panel far beyond it.
  EXPECT_NEAR(panel()->bounds.origin.y.value, 275.0f, 1.0f) << "1 px of margin, not 100";
}

}  // namespace
}  // namespace headless::tests
