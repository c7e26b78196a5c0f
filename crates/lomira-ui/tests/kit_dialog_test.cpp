// The kit's dialog and drawer opened by a popper root: the close buttons'
// requests and the one completion that comes back, escape past the kit
// entity, two openings as two chains, the shared body builder, the width a
// narrow window leaves a dialog, the drawer following a resize, the text
// styles in both skins, and the stops under the quillet skin.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "headless/popper/popper_root.h"
#include "headless/testing/popper.h"
#include "lomira_ui/components/close_buttons.h"
#include "lomira_ui/components/dialog_content.h"
#include "lomira_ui/components/popper_root.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace lomira_ui::components::kit_dialog_test {
namespace {

using geometry::px;
using zuda::app::App;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::event::DismissCompletedEvent;
using zuda::event::DismissEvent;
using zuda::window::Window;

// What reached one opened kit entity.
struct Heard {
  int dismissals = 0;   // DismissEvents emitted on the kit entity
  int completions = 0;  // DismissCompletedEvents emitted on it
};

// An 800 × 600 window with one popper root over a trigger at (100, 40);
// each opening makes a kit `Content` whose body is `body`, and records what
// its kit entity emits.
template <typename Content>
struct FloatingWindow {
  using Body = std::function<zuda::components::Div(zuda::entity::WeakEntity<Content>, Window&, App&)>;

  // Both buttons get the weak handle of the kit entity, so a body can ask for the dismissal
  // without owning the panel it sits in. A test that assigns `body` before `open` replaces this
  // default.
  Body body = [](zuda::entity::WeakEntity<Content> content, Window&, App&) {
    return zuda::components::div().child(cancel_button(content)).child(x_button(content));
  };
  // `opened[i]` and `heard[i]` belong to the same opening, in the order of the presses. The strong
  // handles here keep a content readable after its root has closed it.
  std::vector<Entity<Content>> opened;
  std::vector<Heard> heard;
  std::vector<zuda::subscription::Subscription> subscriptions;
  // The kit's root for the content: centred for a dialog, along an edge for
  // a drawer.
  static headless::popper::PopperRoot<Content> root() {
    // With `if constexpr` the return for the other kind is discarded, so each instantiation
    // compiles just the root that matches its `Content`. A plain `if` would have to compile both
    // returns.
    if constexpr (std::is_same_v<Content, DialogContent>) return dialog_root("root");
    else return drawer_root("root");
  }

  // Declared last, so it is built after the members its closure reaches through `this` and
  // destroyed before them. The captured `this` also means that the fixture must stay where it was
  // built: a copy's closure would still write to the first object.
  headless::testing::PopperScenario scenario{[this](Window&, App&) {
    return zuda::testing::box_at(0, 0, 800, 600)
        .child(root()
                   .set_popper_trigger(zuda::testing::box_at(100, 40, 80, 24))
                   .on_popper_content([this](Window&, App& app) { return std::optional(open_one(app)); }));
  }};

  explicit FloatingWindow(xtheme::ThemeVariant variant = xtheme::ThemeVariant::Radix,
                          radix_themes::xtheme::Theme radix = {}) {
    // The themes live on the scenario's App, so they can go in only once the scenario exists, and
    // before a test opens anything.
    scenario.update([&](Window&, App& app) {
      // Must come before the next line, which moves `radix` away; in the other order this global
      // would receive a moved-from theme.
      app.set_global(radix);
      app.set_global(xtheme::Theme(variant, std::move(radix), quillet_ui::xtheme::Theme()));
    });
  }

  Entity<Content> open_one(App& app) {
    // The lambda is called on the spot, which lets `if constexpr` pick the factory while `content`
    // is still initialised in one go.
    Entity<Content> content = [&] {
      if constexpr (std::is_same_v<Content, DialogContent>) return dialog_content_entity(app);
      else return drawer_content_entity(app);
    }();
    // Taken before the new entry is added, so it is the entry's own place: 0 for the first
    // opening, 1 for the second. The handlers keep this index and not a reference, because a later
    // `emplace_back` may reallocate `heard`.
    const std::size_t index = heard.size();
    heard.emplace_back();
    // Both subscriptions are made before the content is handed to the root, so what it emits after
    // opening is counted from the start.
    subscriptions.push_back(app.on_notify_entity_event<DismissEvent>(
        content, [this, index](const DismissEvent&, App&) { ++heard[index].dismissals; }));
    subscriptions.push_back(app.on_notify_entity_event<DismissCompletedEvent>(
        content, [this, index](const DismissCompletedEvent&, App&) { ++heard[index].completions; }));
    content.update(app, [&](Content& kit, Context<Content>&) {
      // The entity holds this closure, so a strong handle inside it would form a cycle and keep
      // the content alive. `body` is looked up through `this` at the call, not copied when the
      // content is made.
      kit.on_child_([this, weak = content.downgrade()](Window& window, App& app) { return body(weak, window, app); });
    });
    opened.push_back(content);
    return content;
  }

  void open() {
    // (110, 50) lies inside the trigger, which spans x 100 to 180 and y 40 to 64. The opening
    // animation is then played out, so a test's next press meets a panel at rest.
    scenario.open(110, 50);
    scenario.play(headless::testing::kPastAnimations);
  }
};

TEST(KitDialog, EachCloseButtonAsksTheKitEntityAndOneCompletionComesBackAfterTheExit) {
  for (const char* button : {"X", "Cancel"}) {
    SCOPED_TRACE(button);
    // A fresh window for each button keeps the counts at index 0 and lets the two cases fail
    // independently.
    FloatingWindow<DialogContent> w;
    w.open();
    ASSERT_EQ(w.scenario.popper_count(), 1u);
    w.scenario.pointer().click_element({zuda::element::ElementId(xstd::SharedString(std::string(button)))});
    EXPECT_EQ(w.heard[0].dismissals, 1);
    // 100 ms falls inside the exit: the request has been heard by now, but the popper still counts
    // as open until the completion.
    w.scenario.play(std::chrono::milliseconds(100));
    EXPECT_EQ(w.heard[0].completions, 0) << "not before the 150 ms exit has played";
    EXPECT_EQ(w.scenario.popper_count(), 1u);
    w.scenario.play(headless::testing::kPastAnimations);
    EXPECT_EQ(w.heard[0].completions, 1);
    EXPECT_EQ(w.scenario.popper_count(), 0u);
  }
}

TEST(KitDialog, TwoQuickCancelClicksCloseItOnce) {
  FloatingWindow<DialogContent> w;
  std::vector<std::string> inner;
  w.open();
  // Reaches two levels down, from the kit entity through its skin to the headless dialog, to count
  // the dismissals that arrive there. The subscription is returned and held in a local so that it
  // lasts through both clicks.
  const auto heard_inside = w.scenario.update([&](Window&, App& app) {
    const Entity<headless::dialog::DialogContent> dialog = w.opened[0].read(app).skin().read(app).dialog();
    return app.on_notify_entity_event<DismissEvent>(dialog, [&](const DismissEvent&, App&) { inner.push_back("dismiss"); });
  });
  w.scenario.settle();
  // The centre is worked out once, before the first click, so both clicks hit the same point of
  // the window whatever lies on top by the second. Looking the button up again would test
  // something else.
  const std::optional<geometry::Bounds<geometry::Pixels>> cancel = w.scenario.pointer().element_bounds({"Cancel"});
  ASSERT_TRUE(cancel.has_value());
  const float x = cancel->origin.x.value + cancel->size.width.value / 2;
  const float y = cancel->origin.y.value + cancel->size.height.value / 2;
  w.scenario.pointer().click(x, y);
  // No time is played between the clicks, so this one arrives while the exit is still under way.
  w.scenario.pointer().click(x, y);
  w.scenario.play(headless::testing::kPastAnimations);
  EXPECT_EQ(w.heard[0].dismissals, 1) << "the dialog closing takes no second click";
  // The second click lands on the backdrop, which covers the window until the
  // exit ends; dismissing again restarts nothing.
  EXPECT_EQ(inner.size(), 2u);
  // Two dismissals reached the headless dialog, yet the exit ran once and so reports once.
  EXPECT_EQ(w.heard[0].completions, 1);
  EXPECT_EQ(w.scenario.popper_count(), 0u);
}

TEST(KitDialog, EscapeClosesItPastTheKitEntityAndTheCompletionStillArrives) {
  FloatingWindow<DialogContent> w;
  // Recorded before the opening moves the focus, to check at the end that closing gives it back.
  const auto before = w.scenario.focused();
  w.open();
  w.scenario.close_with_escape();
  // Escape is not a request made through the kit entity, so nothing is emitted on it here; code
  // that must notice every closing has to listen for the completion.
  EXPECT_EQ(w.heard[0].dismissals, 0);
  EXPECT_EQ(w.heard[0].completions, 1);
  EXPECT_EQ(w.scenario.popper_count(), 0u);
  EXPECT_EQ(w.scenario.focused(), before);
}

TEST(KitDialog, OpeningTheRootTwiceMakesTwoIndependentChains) {
  FloatingWindow<DialogContent> w;
  // Each pass plays the exit to its end. Otherwise the second press would land on the first
  // dialog's backdrop and not on the trigger.
  for (int i = 0; i < 2; ++i) {
    w.open();
    w.scenario.pointer().click_element({"Cancel"});
    w.scenario.play(headless::testing::kPastAnimations);
  }
  ASSERT_EQ(w.opened.size(), 2u);
  EXPECT_NE(w.opened[0].entity_id(), w.opened[1].entity_id());
  // Exact counts show that the chains stay apart: if the first content also heard the second one's
  // closing, it would stand at 2.
  for (const Heard& heard : w.heard) {
    EXPECT_EQ(heard.dismissals, 1);
    EXPECT_EQ(heard.completions, 1);
  }
  EXPECT_EQ(w.scenario.popper_count(), 0u);
}

TEST(KitDialog, ABodySetOnTheKitEntityIsWhatTheNextFrameDraws) {
  FloatingWindow<DialogContent> w;
  w.open();
  w.scenario.update([&](Window&, App& app) {
    w.opened[0].update(app, [](DialogContent& dialog, Context<DialogContent>& cx) {
      // Replaces the builder that `open_one` installed, while the dialog is already open.
      dialog.on_child_([](Window&, App&) {
        return zuda::testing::sized_box(40, 20).stateful("changed").on_click([](auto&&...) {});
      });
      // Announces the change, so that the settling below draws a frame with the new body.
      cx.notify();
    });
  });
  w.scenario.settle();
  EXPECT_TRUE(w.scenario.pointer().element_bounds({"changed"}));
}

TEST(KitDialog, ANarrowWindowLeavesTheMarginOnEitherSide) {
  // The margin is the theme's fourth space step, written into the dialog
  // at render: 16 px, 13.2 px on the compact scale.
  const struct {
    const char* scale;
    radix_themes::xtheme::Theme theme;
    float margin;
  } scales[] = {
      {"full", radix_themes::xtheme::Theme(), 16},
      {"compact", radix_themes::xtheme::Theme().set_scaling(false), 13.2f},
  };
  for (const auto& scale : scales) {
    SCOPED_TRACE(scale.scale);
    FloatingWindow<DialogContent> w(xtheme::ThemeVariant::Radix, scale.theme);
    // The body is far narrower than the panel is expected to be, so the measured width cannot come
    // from its content.
    w.body = [](auto, Window&, App&) { return zuda::testing::sized_box(40, 20); };
    w.open();
    w.scenario.update([&](Window&, App& app) {
      w.opened[0].update(app, [](DialogContent& dialog, Context<DialogContent>& cx) {
        // 790 px is more than either margin leaves, 800 − 2 × 16 = 768 and 800 − 2 × 13.2 = 773.6,
        // so the margin and not this width decides the result.
        dialog.state_ref_mut()->center_width = px(790);
        cx.notify();
      });
    });
    w.scenario.settle();
    const auto panel = w.scenario.pointer().element_bounds({"DialogContent"});
    ASSERT_TRUE(panel);
    // The layout puts each edge on a whole pixel.
    EXPECT_FLOAT_EQ(panel->origin.x.value, std::round(scale.margin));
    // The edges are rounded one by one before subtracting. Full scale: 784 − 16 = 768. Compact:
    // 786.8 becomes 787 and 13.2 becomes 13, which gives 774.
    EXPECT_FLOAT_EQ(panel->size.width.value, std::round(800 - scale.margin) - std::round(scale.margin));
  }
}

TEST(KitDrawer, ItsCrossAxisSizeFollowsAResizeOnTheNextFrame) {
  FloatingWindow<DrawerContent> w;
  w.open();
  const auto tall = w.scenario.pointer().element_bounds({"DrawerContent"});
  ASSERT_TRUE(tall);
  EXPECT_FLOAT_EQ(tall->size.height.value, 600) << "a right drawer spans the window's height";
  // Changes the height alone, with the drawer still open, so the new size must come from a redraw
  // and not from a new opening.
  w.scenario.pointer().native().simulate_resize({px(800), px(400)}, 1.0f);
  w.scenario.settle();
  const auto short_one = w.scenario.pointer().element_bounds({"DrawerContent"});
  ASSERT_TRUE(short_one);
  EXPECT_FLOAT_EQ(short_one->size.height.value, 400);
  // Closing after the resize shows that the button is still found and that the dismissal chain
  // survived it.
  w.scenario.pointer().click_element({"X"});
  w.scenario.play(headless::testing::kPastAnimations);
  EXPECT_EQ(w.heard[0].completions, 1);
}

TEST(KitDialogDeathTest, TheDialogAndTheDrawerStopUnderTheQuilletSkin) {
  // The statement of a death test runs in a child process, so the window is built inside it and
  // leaves nothing behind in this one. The text is matched against what the child writes to
  // stderr.
  EXPECT_DEATH(
      {
        FloatingWindow<DialogContent> w(xtheme::ThemeVariant::Quillet);
        w.open();
      },
      "not yet implemented");
  EXPECT_DEATH(
      {
        FloatingWindow<DrawerContent> w(xtheme::ThemeVariant::Quillet);
        w.open();
      },
      "not yet implemented");
}

}  // namespace
}  // namespace lomira_ui::components::kit_dialog_test
