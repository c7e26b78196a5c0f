// What a text input shows and how it lays it out: the style, the display
// text and its fading; the row rule; how often the text is laid out between
// two paints.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/edges.h"
#include "geometry/pixels.h"
#include "headless/testing/text_input.h"
#include "headless/text_input/text_input.h"
#include "headless/text_input/text_input_layout.h"
#include "headless/text_input/text_input_viewport.h"
#include "xlog/testing/log_capture.h"
#include "zuda/line/line_box_sliceable.h"
#include "zuda/testing/fake_text_system.h"

namespace headless::text_input {
namespace {

using geometry::Pixels;
using headless::testing::TextInputScenario;
using zuda::style::StyleRefinement;
using zuda::style::TextStyle;
using Cx = zuda::entity::Context<TextInput>;

// Sets something that has nothing to do with colour or opacity. The fading depends on whether a
// style is given, not on what it contains, and this style shows that.
StyleRefinement border_only() {
  StyleRefinement style;
  style.border_widths.top = Pixels(1);
  return style;
}

// The tests below use different opacities as marks, to tell which style ended up in the result.
StyleRefinement with_opacity(float opacity) {
  StyleRefinement style;
  style.opacity = opacity;
  return style;
}

// `f(TextInputState&)` on a fresh input's state.
template <typename F>
void with_state(F f) {
  // A new scenario for each call, so no case sees the settings of another. The reference is handed
  // out for the length of the callback and should not be kept.
  TextInputScenario scenario;
  scenario.update([&](TextInput& input, Cx&, zuda::window::Window&) { f(*input.state_ref_mut()); });
}

// Each case is an input with one combination of flags, styles and placeholder, and the alpha of
// the computed colour tells whether it fades. The last case shows that an empty masked input
// counts as showing its placeholder: the masked style it has does not stop the fading.
TEST(TextInputStyle, TheTextFadesInExactlyThreeCases) {
  struct Case {
    const char* name;
    std::function<void(TextInputState&)> setup;
    bool faded;
  };
  const std::vector<Case> cases = {
      {"plain text", [](TextInputState& s) { s.text = "x"; }, false},
      {"disabled", [](TextInputState& s) { s.disabled = true; }, true},
      {"disabled with a border-only disabled style",
       [](TextInputState& s) {
         s.disabled = true;
         s.disabled_style = border_only();
       },
       false},
      {"masked", [](TextInputState& s) { s.masked = true; }, true},
      {"masked with a masked style",
       [](TextInputState& s) {
         s.masked = true;
         s.masked_style = border_only();
       },
       false},
      {"the placeholder", [](TextInputState& s) { s.placeholder = "Name"; }, true},
      {"the placeholder with its style",
       [](TextInputState& s) {
         s.placeholder = "Name";
         s.placeholder_style = border_only();
       },
       false},
      {"an empty text without a placeholder", [](TextInputState&) {}, false},
      {"a masked input's placeholder without its style",
       [](TextInputState& s) {
         s.masked = true;
         s.masked_style = border_only();
         s.placeholder = "API key";
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_state([&](TextInputState& state) {
      c.setup(state);
      TextStyle base;
      // The alpha of 0.5 differs from the faded 0.2, so an unchanged colour and a faded one cannot
      // be mistaken for each other.
      base.color = color::Hsla{0.5f, 0.5f, 0.5f, 0.5f};
      EXPECT_FLOAT_EQ(compute_text_style(state, base).color.a, c.faded ? 0.2f : 0.5f);
    });
  }
}

TEST(TextInputStyle, APlaceholderShowsWithoutItsStyleAndInAMaskedInputWhileItIsEmpty) {
  with_state([](TextInputState& state) {
    state.placeholder = "Your message";
    state.masked_style = with_opacity(0.75f);
    EXPECT_EQ(std::string_view(compute_text(state)), "Your message");
    EXPECT_EQ(compute_style(state), state.style) << "no placeholder style: nothing refines";

    state.placeholder_style = with_opacity(0.25f);
    // The callback reads the opacity it doubles, so it relies on the placeholder style having set
    // one: 0.25 becomes 0.5.
    state.on_placeholder_style = std::make_shared<const TextInputState::StyleCallback>(
        [](StyleRefinement& style) { style.opacity = *style.opacity * 2; });
    EXPECT_EQ(compute_style(state).opacity, 0.5f) << "the callback refines the placeholder style";

    // The text is still empty, so turning on the mask must change neither the text shown nor its
    // style.
    state.masked = true;
    EXPECT_EQ(std::string_view(compute_text(state)), "Your message");
    EXPECT_EQ(compute_style(state).opacity, 0.5f) << "the placeholder's style over the masked one";
    // Typing ends the placeholder. The result has to equal the masked style as a whole, so nothing
    // of the placeholder style or its callback may remain.
    state.text = "key";
    EXPECT_EQ(std::string_view(compute_text(state)), "***");
    EXPECT_EQ(compute_style(state), with_opacity(0.75f)) << "typed: the masked style alone";
  });
}

// Offsets into the text are bytes and are used on the display text as they are. One star for the
// two bytes of "é" would make a box of length 1, and the caret at 2 would have no position in it.
TEST(TextInputStyle, AMaskedInputShowsOneStarPerByte) {
  TextInputScenario scenario;
  scenario.update([](TextInput& input, Cx&, zuda::window::Window&) { input.state_ref_mut()->masked = true; });
  scenario.focus();
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, "é"));
  EXPECT_EQ(scenario.caret(), 2u);
  scenario.read([](const TextInputState& state) {
    EXPECT_EQ(std::string_view(compute_text(state)), "**");
    ASSERT_EQ(state.line_boxes.size(), 1u);
    EXPECT_EQ(state.line_boxes[0].len(), 2u);
    EXPECT_TRUE(zuda::line::position_height_from_utf8_ix(state.line_boxes, 2).has_value()) << "caret 2 is valid";
  });
}

// Without fixed rows the line count is first cut to the maximum and then raised to the minimum: 9
// lines become 2 and then 4. An empty input still gets one row, but a fixed count is taken as
// given, even 0.
TEST(TextInputRows, TheRowRule) {
  struct Case {
    const char* name;
    std::optional<std::size_t> rows, max_rows, min_rows;
    std::size_t line_count;
    std::size_t expected;
  };
  const std::vector<Case> cases = {
      {"fixed rows win", 3, std::nullopt, std::nullopt, 10, 3},
      {"fixed rows of 0", 0, std::nullopt, std::nullopt, 4, 0},
      {"7 lines, at most 5", std::nullopt, 5, std::nullopt, 7, 5},
      {"2 lines, at least 4", std::nullopt, std::nullopt, 4, 2, 4},
      {"9 lines, at most 2, at least 4: the minimum wins", std::nullopt, 2, 4, 9, 4},
      {"empty", std::nullopt, std::nullopt, std::nullopt, 0, 1},
  };
  with_state([&](TextInputState& state) {
    for (const Case& c : cases) {
      // One state serves all cases, so each sets all four fields; a value left from the case
      // before would change the outcome.
      state.rows = c.rows;
      state.max_rows = c.max_rows;
      state.min_rows = c.min_rows;
      state.line_count = c.line_count;
      EXPECT_EQ(compute_row_count(state), c.expected) << c.name;
    }
  });
}

// How many times the display text was laid out: each layout logs its runs.
std::size_t layouts(const xlog::testing::LogCapture& capture) {
  const std::vector<std::string> messages = capture.messages();
  return std::ranges::count_if(messages, [](const std::string& message) {
    return message.starts_with("text=") && message.find(", text_style=") != std::string::npos;
  });
}

// Counts two things apart: layouts of the display text, taken from the log, and lines shaped,
// taken from the fake text system. A layout can be repeated without shaping when its lines come
// from the cache.
TEST(TextInputLayout, LaysOutOnceBetweenTwoPaintsUnlessTheTextIsReplaced) {
  TextInputScenario scenario;
  scenario.focus();
  const auto fake = std::dynamic_pointer_cast<zuda::testing::FakeTextSystem>(
      scenario.pointer().platform().text_system());
  // The cast gives null if the scenario runs on another text system, and the counter is read
  // through this pointer below.
  ASSERT_NE(fake, nullptr);
  xlog::testing::LogCapture capture;

  // Two prepaints without an edit: one layout, one line shaped.
  const std::size_t shaped = fake->compute_line_calls();
  scenario.update([](TextInput& input, Cx& cx, zuda::window::Window& window) {
    // The words matter: a line shaped earlier could come from the cache, and the count would not
    // rise by one.
    input.set_text_("never shaped before", cx);
    input.compute_line_boxes(window);
    input.compute_line_boxes(window);
  });
  EXPECT_EQ(layouts(capture), 1u);
  EXPECT_EQ(fake->compute_line_calls(), shaped + 1);

  // The frame's prepaint keeps those line boxes; after its paint the next
  // prepaint lays out again, from the line cache.
  scenario.redraw();
  EXPECT_EQ(layouts(capture), 1u);
  scenario.redraw();
  EXPECT_EQ(layouts(capture), 2u);
  EXPECT_EQ(fake->compute_line_calls(), shaped + 1);

  // A replacement lays out at once and the prepaint of the same frame keeps
  // it; a second replacement before the paint lays out its own text.
  capture.clear();
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, "a"));
  scenario.redraw();
  EXPECT_EQ(layouts(capture), 1u);
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, "b"));
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, "c"));
  // One layout for "a", none in the frame that follows, then one each for "b" and "c".
  EXPECT_EQ(layouts(capture), 3u);
}

// A line feed starts a new box in both kinds of input, while line_count counts rows. The two
// numbers agree in the field and part in the area.
TEST(TextInputLayout, LineFeedsMakeLineBoxesAndOnlyAnAreaWraps) {
  const std::string long_line(60, 'x');  // 480 px
  TextInputScenario field;
  field.focus();
  ASSERT_TRUE(field.input_method().replace_text_in_range(std::nullopt, "a\nb\n" + long_line));
  field.read([](const TextInputState& state) {
    EXPECT_EQ(state.line_boxes.size(), 3u);
    EXPECT_EQ(state.line_count, 3u) << "no wrap width, no wrapping";
  });

  TextInputScenario area(TextInputScenario::Options{.multi_line = true});
  area.focus();
  ASSERT_TRUE(area.input_method().replace_text_in_range(std::nullopt, "a\nb\n" + long_line));
  area.read([](const TextInputState& state) {
    EXPECT_EQ(state.line_boxes.size(), 3u);
    // The 60 characters need at least three rows, since two hold 400 px of the 480, so the long
    // line alone pushes the count above the number of boxes.
    EXPECT_GT(state.line_count, 3u) << "480 px wrapped at 200 px";
  });
}

}  // namespace
}  // namespace headless::text_input
