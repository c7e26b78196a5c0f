/*
 * Chains builder calls on boxes and reads back the interactivity record they filled in, without
 * laying out or drawing anything. Several cases turn on repeated calls: a later value replaces an
 * earlier one, and an input that cannot be used leaves the record as it was. Builders consume the
 * box and hand it back, so a test that continues a chain moves the box in and assigns the result.
 * The stateful cases reach the same record through a wrapper.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/app_fixture.h"
#include "xlog/testing/log_capture.h"
#include "xstd/default_option.h"
#include "zuda/components/div.h"
#include "zuda/components/interactive.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/element/stateful_element.h"
#include "zuda/element/parental.h"
#include "zuda/window/window.h"

namespace zuda::tests {
namespace {

using components::Div;
using components::div;
using style::StyleRefinement;

constexpr color::Hsla kGreen{0.33f, 1.0f, 0.5f, 1.0f};

TEST(InteractiveBuilders, AKeyContextThatDoesNotParseIsLoggedOnceAndChangesNothing) {
  xlog::testing::LogCapture capture;
  Div box = div().key_context("First").key_context("Second mode=full");
  // Emptied after the two valid contexts, so the count below covers the bad call alone.
  capture.clear();
  box = std::move(box).key_context("Bad (context");
  ASSERT_TRUE(box.interactivity().key_context.has_value());
  EXPECT_TRUE(box.interactivity().key_context->contains("Second"));
  // The second valid call replaced the first, and the bad one left that value in place rather than
  // clearing it.
  EXPECT_FALSE(box.interactivity().key_context->contains("First"));
  EXPECT_EQ(capture.messages(xlog::Level::Error).size(), 1u);
  ASSERT_FALSE(capture.records().empty());
  // The logged location is that of the builder call, here this test, and not a place inside the
  // library.
  EXPECT_EQ(capture.records().front().file, std::optional<std::string>("crates/zuda/tests/components/builders_test.cpp"));
}

TEST(InteractiveBuilders, StyleBuildersStartEmptyAndReplace) {
  // Each callback receives an empty refinement, not the one stored before. Had the second hover
  // started from the first, the padding would survive beside the green and the comparison would
  // fail.
  const Div box = div()
                      .hover([](StyleRefinement s) { return std::move(s).p_4(); })
                      .hover([](StyleRefinement s) { return std::move(s).bg(kGreen); })
                      .group_hover("a", [](StyleRefinement s) { return std::move(s).p_1(); })
                      .group_hover("b", [](StyleRefinement s) { return std::move(s).bg(kGreen); });
  const components::Interactivity& record = box.interactivity();
  ASSERT_TRUE(record.hover_style);
  EXPECT_EQ(*record.hover_style, StyleRefinement{}.bg(kGreen)) << "the first call's padding is gone";
  ASSERT_TRUE(record.group_hover_style.has_value());
  EXPECT_EQ(record.group_hover_style->group, xstd::SharedString("b"));
  EXPECT_EQ(*record.group_hover_style->style, StyleRefinement{}.bg(kGreen));
  EXPECT_EQ(Div(div().set_element_id(7)).element_id(), element::ElementId(std::size_t{7}));
}

TEST(InteractiveBuilders, FocusableTracksTheLatestHandle) {
  AppFixture f;
  f.update([](AppManager& manager) {
    App& app = manager.app();
    std::optional<focus::FocusHandle> first = app.new_focus_handle();
    const focus::FocusId first_id = first->focus_id();
    const focus::FocusHandle second = app.new_focus_handle();
    Div box = div().focusable(*first);
    // From here the box's copy is the one handle left for first_id, so replacing it drops the last
    // holder. Without this reset the local handle would keep the id alive and the lookup at the
    // end would succeed.
    first.reset();
    box = std::move(box).focusable(second);
    EXPECT_TRUE(box.interactivity().is_focusable());
    EXPECT_EQ(box.interactivity().focus_handle->focus_id(), second.focus_id());
    EXPECT_FALSE(app::focus_handle_for_id(app, first_id).has_value()) << "the first handle's last holder is gone";
  });
}

TEST(StatefulBuilders, StatefulGivesTheIdAndStatefulElementThenKeepsIt) {
  using element::ElementId;
  EXPECT_EQ(div().set_element_id(1).stateful("row").element_id(), ElementId("row"));
  EXPECT_EQ(div().stateful_then("a", [](auto row) { return row.element_id(); }), ElementId("a"));
  EXPECT_EQ(div().set_element_id(4).stateful_element_then([](auto row) { return row.element_id(); }),
            ElementId(std::size_t{4}));
  // With no id set there is no stateful form to pass on, so the result is empty.
  EXPECT_EQ(div().stateful_element_then([](auto row) { return row.element_id(); }), std::nullopt);
}

TEST(StatefulBuilders, TheStatefulFormsBuildersReachTheBoxsRecord) {
  const components::ScrollHandle handle;
  auto row = div()
                 .stateful("row")
                 .track_scroll(handle)
                 .on_click([](const mouse::ClickEvent&, window::Window&, App&) {})
                 .active([](StyleRefinement s) { return std::move(s).bg(kGreen); })
                 .tooltip([](window::Window&, App& app) {
                   return element::AnyView(app.new_entity<RootView>([](Context<RootView>&) { return RootView{}; }));
                 })
                 .hover([](StyleRefinement s) { return s; });
  const components::Interactivity& record = row.element().interactivity();
  EXPECT_EQ(record.scroll_handle, handle);
  EXPECT_EQ(record.click_listeners.size(), 1u);
  ASSERT_TRUE(record.active_style);
  EXPECT_EQ(*record.active_style, StyleRefinement{}.bg(kGreen));
  ASSERT_TRUE(record.tooltip_builder.has_value());
  EXPECT_FALSE(record.tooltip_builder->hoverable);
  EXPECT_TRUE(record.hover_style);
}

// A component that keeps its record in its state, as skinned buttons do.
class HeldButton : public components::Interactive<HeldButton> {
 public:
  struct State {
    components::Interactivity interactivity;
  };
  components::Interactivity& interactivity() { return state_->interactivity; }
  State take() { return state_.take(); }

 private:
  // Usable from construction without being set, but once taken it does not refill itself: the next
  // access stops the process.
  xstd::DefaultOption<State> state_;
};

TEST(InteractiveBuildersDeathTest, ABuilderOnATakenStateStops) {
  HeldButton button = HeldButton().hover([](StyleRefinement s) { return s; });
  (void)button.take();
  // hover reaches the record through interactivity(), which dereferences the emptied state. The
  // statement runs in a child process, so the test itself goes on.
  EXPECT_DEATH((void)std::move(button).hover([](StyleRefinement s) { return s; }), "deref mut, backtrace=");
}

}  // namespace
}  // namespace zuda::tests
