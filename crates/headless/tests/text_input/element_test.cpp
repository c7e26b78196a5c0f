// The text input element in whole frames: its height, the scroll offset that
// follows the caret and leaves a user's scroll alone, the rows it paints,
// wrapping at its width, and the frame after a row count changed while drawing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "geometry/pixels.h"
#include "headless/testing/text_input.h"
#include "headless/text_input/text_input.h"
#include "xstd/shared_string.h"

namespace headless::text_input {
namespace {

using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using geometry::Point;
using headless::testing::TextInputScenario;
using Cx = zuda::entity::Context<TextInput>;

// The box stands at (10, 10), 200 × 100; characters are 8 px wide and lines
// 26 px tall; the view is 1.5 px narrower than the element.
constexpr float kViewWidth = 200 - 1.5f;

Point<Pixels> scroll_offset(TextInputScenario& scenario) {
  return scenario.read([](const TextInputState& state) { return state.scroll_handle.offset(); });
}

std::size_t glyphs_painted(TextInputScenario& scenario) {
  return scenario.pointer().update([](zuda::window::Window& window, zuda::app::App&) {
    return window.rendered_frame().scene.monochrome_sprites().size();
  });
}

TEST(TextInputElement, AFieldIsOneLineHighAndAnAreaAtLeastItsRows) {
  TextInputScenario field;
  field.focus();
  ASSERT_TRUE(field.input_method().replace_text_in_range(std::nullopt, "a\nb\nc"));
  field.frame();
  field.read([](const TextInputState& state) {
    EXPECT_EQ(state.bounds, (Bounds<Pixels>{{px(10), px(10)}, {px(200), px(26)}}));
    EXPECT_EQ(state.content_size.height, px(3 * 26));
  });


  TextInputScenario area(TextInputScenario::Options{
      .box = {{px(10), px(10)}, {px(200), px(40)}}, .multi_line = true});
  area.update([](TextInput& input, Cx&, zuda::window::Window&) { input.state_ref_mut()->rows = 3; });
  area.redraw();
  area.redraw();
  area.read([](const TextInputState& state) {
    EXPECT_EQ(state.bounds.size.height, px(3 * 26)) << "never shorter than its rows";
    EXPECT_EQ(state.view_size.height, px(3 * 26));
  });
}

TEST(TextInputElement, TheScrollFollowsTheCaretAndAUsersScrollStaysUntilItMoves) {
  TextInputScenario scenario;
  scenario.focus();
  const std::string long_line(30, 'x');  // 240 px
  for (const char c : long_line) {
    ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, std::string(1, c)));
    scenario.frame();
  }
  EXPECT_EQ(scroll_offset(scenario).x, px(kViewWidth - 240)) << "the caret on the right edge";

  scenario.update([](TextInput& input, Cx& cx, zuda::window::Window&) { input.move_to(0, cx); });
  scenario.frame();
  EXPECT_EQ(scroll_offset(scenario).x, px(0)) << "back at the start: the caret on the left edge";

  // A wheel moves the offset; frames keep it while the caret stays.
  scenario.update([](TextInput& input, Cx&, zuda::window::Window&) {
    input.state_ref_mut()->scroll_handle.set_offset({px(-20), px(0)});
  });
  scenario.redraw();
  scenario.redraw();
  EXPECT_EQ(scroll_offset(scenario).x, px(-20));
  scenario.update([](TextInput& input, Cx& cx, zuda::window::Window&) { input.move_to(0, cx); });
  scenario.frame();
  EXPECT_EQ(scroll_offset(scenario).x, px(0));
}

// A long text replaced by a shorter one (a paste over everything): the
// text is scrolled no further than its end, so none of it hides while the
// view has room. A field is 198.5 px wide; an area of two rows, 52 px tall.
TEST(TextInputElement, AShorterTextIsScrolledNoFurtherThanItsEnd) {
  struct Case {
    const char* name;
    bool multi_line;
    std::string text;
    std::string replacement;
    Point<Pixels> offset;
  };
  const std::vector<Case> cases = {
      {"a field's new text fits", false, std::string(30, 'x'), "short", {px(0), px(0)}},
      {"a field's new text overflows by less", false, std::string(30, 'x'), std::string(26, 'y'),
       {px(kViewWidth - 26 * 8), px(0)}},
      {"an area's three rows fill its two", true, "1\n2\n3\n4\n5\n6", "a\nb\nc", {px(0), px(2 * 26 - 3 * 26)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInputScenario scenario(TextInputScenario::Options{.multi_line = c.multi_line});
    if (c.multi_line) {
      scenario.update([](TextInput& input, Cx&, zuda::window::Window&) { input.state_ref_mut()->rows = 2; });
    }
    scenario.focus();
    ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, c.text));
    scenario.frame();
    scenario.update([](TextInput& input, Cx& cx, zuda::window::Window& window) { input.select_all(window, cx); });
    ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, c.replacement));
    scenario.frame();
    EXPECT_EQ(scroll_offset(scenario), c.offset);
  }
}

TEST(TextInputElement, OnlyTheVisibleRowsPaint) {
  TextInputScenario scenario(TextInputScenario::Options{.multi_line = true});
  scenario.update([](TextInput& input, Cx&, zuda::window::Window&) { input.state_ref_mut()->rows = 2; });
  scenario.focus();
  // Five rows of two characters; the view shows two.
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, "ab\ncd\nef\ngh\nij"));
  scenario.update([](TextInput& input, Cx& cx, zuda::window::Window&) { input.move_to(0, cx); });
  scenario.redraw();
  scenario.read([](const TextInputState& state) { EXPECT_EQ(state.visible_range, (xstd::Range{0, 2})); });
  EXPECT_EQ(glyphs_painted(scenario), 4u);

  // Scrolled by a row and a half: rows 1 to 3 show in part.
  scenario.update([](TextInput& input, Cx&, zuda::window::Window&) {
    input.state_ref_mut()->scroll_handle.set_offset({px(0), px(-39)});
  });
  scenario.redraw();
  scenario.read([](const TextInputState& state) { EXPECT_EQ(state.visible_range, (xstd::Range{1, 4})); });
  EXPECT_EQ(glyphs_painted(scenario), 6u);
}

TEST(TextInputElement, ANarrowerAreaWrapsAgainWithoutAnEdit) {
  TextInputScenario scenario(TextInputScenario::Options{.multi_line = true});
  scenario.focus();
  // 12 words of 5 characters: 480 px.
  std::string words;
  for (int i = 0; i < 12; ++i) words += "word ";
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, words));
  scenario.redraw();
  const std::size_t wide = scenario.read([](const TextInputState& state) { return state.line_count; });

  scenario.set_box({{px(10), px(10)}, {px(100), px(100)}});
  scenario.redraw();
  scenario.redraw();
  const std::size_t narrow = scenario.read([](const TextInputState& state) { return state.line_count; });
  EXPECT_GT(narrow, wide);
  scenario.read([](const TextInputState& state) { EXPECT_EQ(state.wrap_width, px(100)); });
}

// A text set whole is laid out while its frame is drawn, after the element
// was laid out from the old row count: the frame the display asks for next
// lays it out at its new height, without another event.
TEST(TextInputElement, ARowCountChangedWhileDrawingIsLaidOutAtTheNextFrame) {
  TextInputScenario area(TextInputScenario::Options{.box = {{px(10), px(10)}, {px(200), px(40)}}, .multi_line = true});
  area.update([](TextInput& input, Cx& cx, zuda::window::Window&) {
    input.set_text_(xstd::SharedString("a\nb\nc"), cx);
    cx.notify();
  });
  area.frame();
  area.frame();
  area.read([](const TextInputState& state) { EXPECT_EQ(state.bounds.size.height, px(3 * 26)); });
}

}  // namespace
}  // namespace headless::text_input
