// What only a text area does: vertical motion by visual rows keeping the
// column where it began, vertical selection, paging, the three enter keys
// and their switches, and paste with line feeds kept. The fake text system
// draws characters 8 px wide on 26 px lines; the area is 200 px wide, so
// a row holds 25 characters.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "geometry/definite_length.h"
#include "geometry/length.h"
#include "headless/text_area/text_area.h"
#include "text_field/component_scenario.h"
#include "xstd/range.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/image/image.h"

namespace headless::text_area {
namespace {

using Scenario = headless::testing::ComponentScenario<TextArea>;
using Window = zuda::window::Window;

// A focused area as wide as its box, holding `text`, the caret at `caret`.
void prepare(Scenario& scenario, const std::string& text, std::size_t caret) {
  scenario.with_state([](text_input::TextInputState& state) {
    state.style.size.width = geometry::Length(geometry::relative(1.0f));
  });
  scenario.focus();
  scenario.type(text);
  scenario.update([&](TextArea& area, Scenario::Cx& cx, Window&) { area.move_to(caret, cx); });
  scenario.frame();
}

struct MoveCase {
  const char* name;
  std::string text;
  std::size_t caret;
  std::vector<const char*> keys;
  std::size_t expected;
};

TEST(TextAreaMotion, VerticalMotionTable) {
  const std::vector<MoveCase> cases = {
      {"up on the first row goes to 0", "abc\ndef", 2, {"up"}, 0},
      {"up in a single row goes to 0", "abc", 2, {"up"}, 0},
      {"down on the last row stays in it", "abc\ndef", 5, {"down"}, 5},
      {"down then up", "abc\ndef", 1, {"down", "up"}, 1},
      {"down twice across a short row keeps the column", "abcdef\nab\nabcdef", 5, {"down", "down"}, 15},
      {"a wrapped row counts as a row", "aaaa bbbb cccc dddd eeee ffff", 3, {"down"}, 28},
      {"page down in a text shorter than a page stops on the last row", "a\nb\nc", 0, {"pagedown"}, 4},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario(text_area_entity);
    prepare(scenario, c.text, c.caret);
    for (const char* key : c.keys) scenario.key(key);
    EXPECT_EQ(scenario.caret(), c.expected);
  }
}

// Keys pressed over a text whose first hard line wraps after "eeee ": rows
// 0..25 and 25..29, then "xy" at 30..32 (32 bytes, three visual rows).
struct RowMotion {
  const char* name;
  std::size_t caret;
  std::vector<const char*> keys;
  std::size_t expected;
  std::optional<xstd::Range> selection;
};

void expect_row_motions(const std::vector<RowMotion>& cases) {
  for (const RowMotion& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario(text_area_entity);
    prepare(scenario, "aaaa bbbb cccc dddd eeee ffff\nxy", c.caret);
    for (const char* key : c.keys) scenario.key(key);
    EXPECT_EQ(scenario.caret(), c.expected);
    EXPECT_EQ(scenario.selection(), c.selection);
  }
}

// Home and End keep to the visual row the caret stands on.
TEST(TextAreaMotion, HomeAndEndGoToTheEndsOfTheCaretsRow) {
  const std::vector<RowMotion> cases = {
      {"end of a wrapped row stops before the space it wraps at", 3, {"end"}, 24, std::nullopt},
      {"end again stays on that row", 3, {"end", "end"}, 24, std::nullopt},
      {"home of the row a wrap starts", 27, {"home"}, 25, std::nullopt},
      {"at the wrap the caret is on the lower row", 25, {"end"}, 29, std::nullopt},
      {"end of a hard line stops before its line feed", 26, {"end"}, 29, std::nullopt},
      {"home and end of the last line", 31, {"home", "end"}, 32, std::nullopt},
      {"shift-end selects to the row's end", 3, {"shift-end"}, 24, xstd::Range{3, 24}},
      {"shift-home selects back to the row's start", 28, {"shift-home"}, 25, xstd::Range{25, 28}},
  };
  expect_row_motions(cases);
}

// Ctrl-Home and Ctrl-End go to the ends of the whole text, from any row,
// wrapped or hard; with shift they select from the caret to there.
TEST(TextAreaMotion, CtrlHomeAndCtrlEndGoToTheEndsOfTheWholeText) {
  const std::vector<RowMotion> cases = {
      {"ctrl-home from the last line", 31, {"ctrl-home"}, 0, std::nullopt},
      {"ctrl-home from a wrapped row's middle", 27, {"ctrl-home"}, 0, std::nullopt},
      {"ctrl-end from the first row", 3, {"ctrl-end"}, 32, std::nullopt},
      {"ctrl-end at the end stays", 32, {"ctrl-end"}, 32, std::nullopt},
      {"ctrl-end collapses a selection", 3, {"shift-end", "ctrl-end"}, 32, std::nullopt},
      {"ctrl-shift-end selects to the end", 3, {"ctrl-shift-end"}, 32, xstd::Range{3, 32}},
      {"ctrl-shift-home selects back to the start", 28, {"ctrl-shift-home"}, 0, xstd::Range{0, 28}},
      {"ctrl-shift-home then ctrl-shift-end keeps the anchor", 28, {"ctrl-shift-home", "ctrl-shift-end"}, 32,
       xstd::Range{28, 32}},
  };
  expect_row_motions(cases);
}

TEST(TextAreaMotion, UpWithADownwardSelectionLandsAboveItsStart) {
  Scenario scenario(text_area_entity);
  prepare(scenario, "aaaa\nbbbb\ncccc", 6);
  scenario.key("shift-down");
  EXPECT_EQ(scenario.selection(), (xstd::Range{6, 11}));
  scenario.key("up");
  EXPECT_EQ(scenario.caret(), 1u);
  EXPECT_EQ(scenario.selection(), std::nullopt);
}

TEST(TextAreaMotion, PageDownInAFourRowAreaMovesFourRows) {
  Scenario scenario(text_area_entity);
  scenario.with_state([](text_input::TextInputState& state) { state.rows = 4; });
  prepare(scenario, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 0);
  scenario.key("pagedown");
  EXPECT_EQ(scenario.caret(), 8u);
  scenario.key("pageup");
  EXPECT_EQ(scenario.caret(), 0u);
}

TEST(TextAreaEnter, EachEnterKeyFollowsItsSwitch) {
  Scenario scenario(text_area_entity);
  prepare(scenario, "ab", 1);
  scenario.update([](TextArea& area, Scenario::Cx&, Window&) {
    auto switches = area.area_state_ref_mut();
    switches->enter = false;
    switches->secondary_enter = false;
  });
  scenario.key("enter");
  scenario.key("secondary-enter");
  EXPECT_EQ(scenario.text(), "ab");
  scenario.key("shift-enter");
  EXPECT_EQ(scenario.text(), "a\nb");
}

TEST(TextAreaEnter, EnterOverASelectionReplacesItWithOneLineFeed) {
  Scenario scenario(text_area_entity);
  prepare(scenario, "abc", 1);
  scenario.key("shift-right");
  scenario.key("enter");
  EXPECT_EQ(scenario.text(), "a\nc");
  EXPECT_EQ(scenario.caret(), 2u);
}

TEST(TextAreaPaste, LineFeedsStayAndAnImageOnlyItemDeletesTheSelection) {
  Scenario scenario(text_area_entity);
  prepare(scenario, "xy", 1);
  scenario.write_clipboard(zuda::clipboard::ClipboardItem::new_string("a\nb"));
  scenario.key("ctrl-v");
  EXPECT_EQ(scenario.text(), "xa\nby");

  scenario.write_clipboard(zuda::clipboard::ClipboardItem(
      {zuda::image::Image::from_bytes(zuda::image::ImageFormat::Png, {0x89, 'P', 'N', 'G'})}));
  scenario.key("ctrl-a");
  scenario.key("ctrl-v");
  EXPECT_EQ(scenario.text(), "");
}

TEST(TextAreaDisabled, NoAreaOperationRuns) {
  Scenario scenario(text_area_entity);
  prepare(scenario, "a\nb", 3);
  scenario.with_state([](text_input::TextInputState& state) { state.disabled = true; });
  scenario.pointer().redraw();
  scenario.key("up");
  scenario.key("enter");
  EXPECT_EQ(scenario.caret(), 3u);
  EXPECT_EQ(scenario.text(), "a\nb");
}

}  // namespace
}  // namespace headless::text_area
