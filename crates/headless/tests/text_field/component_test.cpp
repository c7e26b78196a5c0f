// The text field and the text area as the application places them: their
// keys in the "TextInput" context (the Linux editing table), what a field
// leaves to its ancestors, paste, disabled inputs, the events of the inner
// input, a released component, and the skins' style functions.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/absolute_length.h"
#include "geometry/definite_length.h"
#include "geometry/pixels.h"
#include "headless/text_area/text_area.h"
#include "headless/text_field/text_field.h"
#include "headless/text_input/text_input_actions.h"
#include "headless/text_input/text_input_state.h"
#include "text_field/component_scenario.h"
#include "xstd/shared_string.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/keyboard/keystroke.h"
#include "zuda/mouse/scroll_delta.h"
#include "zuda/style/cursor_style.h"

namespace headless::text_field {
namespace {

using namespace std::chrono_literals;
using FieldScenario = headless::testing::ComponentScenario<TextField>;
using AreaScenario = headless::testing::ComponentScenario<text_area::TextArea>;
using Window = zuda::window::Window;

// The bindings are compared by position, so their order is part of what is checked. Adding,
// removing or moving a binding in text_input::key_bindings() needs the same change in this list.
TEST(TextInputKeys, TheLinuxEditingTable) {
  const std::vector<std::pair<std::string_view, std::string_view>> expected = {
      {"up", "Up"},
      {"down", "Down"},
      {"pageup", "PageUp"},
      {"pagedown", "PageDown"},
      {"left", "Left"},
      {"right", "Right"},
      {"ctrl-left", "AltLeft"},
      {"ctrl-right", "AltRight"},
      {"home", "Home"},
      {"end", "End"},
      {"shift-left", "SelectLeft"},
      {"shift-right", "SelectRight"},
      {"shift-up", "SelectUp"},
      {"shift-down", "SelectDown"},
      {"ctrl-shift-left", "SelectAltLeft"},
      {"ctrl-shift-right", "SelectAltRight"},
      {"shift-home", "SelectToHome"},
      {"shift-end", "SelectToEnd"},
      {"ctrl-home", "TextStart"},
      {"ctrl-end", "TextEnd"},
      {"ctrl-shift-home", "SelectToTextStart"},
      {"ctrl-shift-end", "SelectToTextEnd"},
      {"ctrl-a", "SelectAll"},
      {"ctrl-c", "Copy"},
      {"ctrl-x", "Cut"},
      {"ctrl-v", "Paste"},
      {"ctrl-z", "Undo"},
      {"ctrl-shift-z", "Redo"},
      {"backspace", "Backspace"},
      {"shift-backspace", "Backspace"},
      {"ctrl-backspace", "DeleteToPreviousWordStart"},
      {"delete", "Delete"},
      {"shift-delete", "Delete"},
      {"ctrl-delete", "DeleteToNextWordEnd"},
      {"enter", "Enter"},
      {"shift-enter", "ShiftEnter"},
      {"secondary-enter", "SecondaryEnter"},
  };
  const std::vector<zuda::keymap::KeyBinding> bindings = text_input::key_bindings();
  // A differing size ends the test here, because the loop below indexes both lists with the same
  // i.
  ASSERT_EQ(bindings.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [keystroke, action] = expected[i];
    SCOPED_TRACE(keystroke);
    ASSERT_EQ(bindings[i].keystrokes().size(), 1u);
    // The expected text goes through the keystroke parser, so the comparison is between parsed
    // keystrokes and not between spellings. The parse result is dereferenced directly, which
    // requires each string in the list to be a valid keystroke.
    EXPECT_EQ(bindings[i].keystrokes()[0], zuda::keyboard::KeybindingKeystroke(*zuda::keyboard::Keystroke::parse(keystroke)));
    EXPECT_EQ(bindings[i].action().name(), "text_input::" + std::string(action));
    // A predicate has to be present on each binding, so that these common keys are tied to a
    // context and do not apply across the whole window.
    EXPECT_NE(bindings[i].predicate(), nullptr);
  }
}

// The typed text is 11 bytes and the caret starts at its end. Ctrl-left goes to 8, the start of
// "baz", while ctrl-right from 0 stops at 3, the end of "foo" and not the start of "bar". For the
// same reason ctrl-delete from the start leaves the space in " bar baz". In the last case left
// puts the caret at 10, shift-home selects 0 to 10, and delete leaves "z".
TEST(TextInputKeys, WordAndLineKeysInAFocusedField) {
  struct Case {
    std::string_view keys;
    std::string text;
    std::size_t caret;
  };
  const std::vector<Case> cases = {
      {"ctrl-left", "foo bar baz", 8},
      {"ctrl-backspace", "foo bar ", 8},
      {"home", "foo bar baz", 0},
      {"home ctrl-right", "foo bar baz", 3},
      {"home ctrl-delete", " bar baz", 0},
      {"ctrl-a backspace", "", 0},
      {"left shift-home delete", "z", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    FieldScenario scenario(text_field_entity);
    scenario.focus();
    scenario.type("foo bar baz");
    std::string_view keys = c.keys;
    // Splits the keys at spaces. For the last key find returns npos, so substr takes the rest and
    // the view becomes empty, which ends the loop.
    while (!keys.empty()) {
      const std::size_t space = keys.find(' ');
      scenario.key(keys.substr(0, space));
      keys = space == std::string_view::npos ? std::string_view() : keys.substr(space + 1);
    }
    EXPECT_EQ(scenario.text(), c.text);
    EXPECT_EQ(scenario.caret(), c.caret);
  }
}

// A field holds one line, so each line feed becomes a space, but a carriage return is kept: "\r\n"
// turns into "\r ". The result is 6 bytes long, which is where the caret stands after the second
// paste has replaced the selected text.
TEST(TextFieldComponent, PasteTurnsOnlyLineFeedsIntoSpaces) {
  FieldScenario scenario(text_field_entity);
  scenario.focus();
  scenario.write_clipboard(zuda::clipboard::ClipboardItem::new_string("a\nb\r\nc"));
  scenario.key("ctrl-v");
  EXPECT_EQ(scenario.text(), "a b\r c");
  scenario.key("ctrl-a");
  scenario.key("ctrl-v");
  EXPECT_EQ(scenario.text(), "a b\r c") << "over the selection";
  EXPECT_EQ(scenario.caret(), 6u);
}

TEST(TextFieldComponent, UpDownAndEnterGoOnToTheFieldsAncestors) {
  FieldScenario scenario(text_field_entity);
  scenario.focus();
  scenario.type("ab");
  // The field is expected to leave its text and caret alone for these keys. The scenario's parent
  // box counts up and enter, so one of each proves that the action travelled on exactly once; down
  // has no counter and is checked through the text and caret.
  for (std::string_view key : {"up", "down", "enter"}) scenario.key(key);
  EXPECT_EQ(scenario.text(), "ab");
  EXPECT_EQ(scenario.caret(), 2u);
  EXPECT_EQ(scenario.parent_up(), 1);
  EXPECT_EQ(scenario.parent_enter(), 1);

  // The same key in a text area is the contrast: it inserts a line feed and stops there.
  AreaScenario area(text_area::text_area_entity);
  area.focus();
  area.type("ab");
  area.key("enter");
  EXPECT_EQ(area.text(), "ab\n");
  EXPECT_EQ(area.parent_enter(), 0) << "the area handles it";
}

TEST(TextFieldComponent, ADisabledFieldHasNoKeysAndPasteChangesNothing) {
  FieldScenario scenario(text_field_entity);
  scenario.focus();
  scenario.type("abc");
  scenario.with_state([](text_input::TextInputState& state) { state.disabled = true; });
  // The flag is set directly on the state, so a redraw is needed before the keys: dispatch works
  // on the tree of the last drawn frame, which still belongs to the enabled field.
  scenario.pointer().redraw();
  scenario.key("backspace");
  scenario.key("up");
  EXPECT_EQ(scenario.text(), "abc");
  EXPECT_EQ(scenario.parent_up(), 0) << "no TextInput context: up resolves to no action there";

  scenario.write_clipboard(zuda::clipboard::ClipboardItem::new_string("x"));
  // With the field disabled, ctrl-v would not resolve to Paste, so the action is dispatched
  // directly. This tests that the paste itself is refused, not merely that its key is missing.
  scenario.pointer().update([](Window& window, zuda::app::App& app) {
    window.dispatch_action(std::make_unique<text_input::xaction::Paste>(), app);
  });
  // Lets queued work and a frame finish first, so that a paste applied late would still show up in
  // the text.
  scenario.run();
  scenario.frame();
  EXPECT_EQ(scenario.text(), "abc");
}

TEST(TextFieldComponent, AnEnabledInputShowsTheIBeamADisabledOneDoesNot) {
  for (bool disabled : {false, true}) {
    SCOPED_TRACE(disabled);
    FieldScenario scenario(text_field_entity);
    scenario.with_state([&](text_input::TextInputState& state) { state.disabled = disabled; });
    scenario.pointer().redraw();
    // The point lies inside the parent box, which starts at (10, 10) and is 200 by 100. The move
    // comes after the redraw so that the cursor is chosen from the frame with the new disabled
    // flag.
    scenario.pointer().move_to(50, 20);
    const auto& cursors = scenario.pointer().platform().cursor_styles();
    // The latest style is read with back(), which needs a non-empty list.
    ASSERT_FALSE(cursors.empty());
    EXPECT_EQ(cursors.back() == zuda::style::CursorStyle::IBeam, !disabled);
  }
}

// Comparing the whole log checks order and number together: an event forwarded twice would add an
// entry. "Changed()" is the backspace, reported with the text that remains, which is empty.
TEST(TextFieldComponent, TheInnerInputsEventsReachAFieldSubscriberOnce) {
  FieldScenario scenario(text_field_entity);
  scenario.focus();
  scenario.type("a");
  scenario.key("backspace");
  EXPECT_EQ(scenario.log(), (std::vector<std::string>{"Focused", "Changed(a)", "Changed()"}));
}

// release() drops the scenario's view handle and subscriptions but keeps the shared state, so the
// text can still be read afterwards. Backspace alone, or select all and delete, would change "abc"
// if a handler were still reaching that state.
TEST(TextFieldComponent, AfterTheComponentIsReleasedItsKeysDoNothing) {
  FieldScenario scenario(text_field_entity);
  scenario.focus();
  scenario.type("abc");
  scenario.release();
  scenario.key("backspace");
  scenario.key("ctrl-a");
  scenario.key("delete");
  EXPECT_EQ(scenario.text(), "abc");
}

TEST(TextFieldComponent, AWheelThatMovesNothingGoesOnToTheContainer) {
  FieldScenario scenario(text_field_entity);
  scenario.focus();
  scenario.type("one line");
  scenario.pointer().scroll(50, 20, zuda::mouse::ScrollDelta(zuda::mouse::ScrollDelta::Lines{0.0f, -1.0f}));
  EXPECT_EQ(scenario.parent_wheel(), 1) << "a single line has nowhere to scroll";
  EXPECT_EQ(scenario.with_state([](text_input::TextInputState& state) { return state.scroll_handle.offset().y.value; }),
            0.0f);
}

TEST(TextAreaComponent, AWheelStepScrollsOneLineAndAtTheLimitGoesOnToTheContainer) {
  AreaScenario scenario(text_area::text_area_entity);
  // Four lines of 26 px make 104 px of text, and two visible rows show 52 px, so the scroll range
  // is 52 px. Two wheel steps use it up and the third has nothing left to move.
  scenario.with_state([](text_input::TextInputState& state) { state.max_rows = 2; });
  scenario.focus();
  scenario.type("1\n2\n3\n4");
  // Typing leaves the caret on the last line, with the view scrolled to it. Selecting everything
  // and pressing left collapses the selection to its start, which brings the first line back into
  // view.
  scenario.key("ctrl-a");
  scenario.key("left");  // to the top
  const auto offset = [&] {
    return scenario.with_state([](text_input::TextInputState& state) { return state.scroll_handle.offset().y.value; });
  };
  const zuda::mouse::ScrollDelta down(zuda::mouse::ScrollDelta::Lines{0.0f, -1.0f});
  scenario.pointer().scroll(50, 20, down);
  EXPECT_FLOAT_EQ(offset(), -26.0f) << "one line per step";
  scenario.pointer().scroll(50, 20, down);
  EXPECT_FLOAT_EQ(offset(), -52.0f);
  EXPECT_EQ(scenario.parent_wheel(), 0) << "the text moved";
  // The offset is clamped at -52, and an unchanged offset is what lets the wheel event through to
  // the parent. The two earlier steps moved the text and so were kept from it.
  scenario.pointer().scroll(50, 20, down);
  EXPECT_FLOAT_EQ(offset(), -52.0f);
  EXPECT_EQ(scenario.parent_wheel(), 1) << "at the bottom the container scrolls";
}

TEST(TextInputStyles, FieldAndAreaSizingFollowTheSizeStep) {
  // Neighbouring steps of these three scales differ, so picking the wrong step of a scale shows up
  // as a wrong number. The rows are tied to these values and must change along with them.
  const Scale space{geometry::Pixels(4),  geometry::Pixels(8),  geometry::Pixels(12),
                    geometry::Pixels(16), geometry::Pixels(24), geometry::Pixels(32),
                    geometry::Pixels(40), geometry::Pixels(48), geometry::Pixels(64)};
  const Scale font{geometry::Pixels(12), geometry::Pixels(14), geometry::Pixels(16),
                   geometry::Pixels(18), geometry::Pixels(20), geometry::Pixels(24),
                   geometry::Pixels(28), geometry::Pixels(35), geometry::Pixels(60)};
  const Scale line{geometry::Pixels(16), geometry::Pixels(20), geometry::Pixels(24),
                   geometry::Pixels(26), geometry::Pixels(28), geometry::Pixels(30),
                   geometry::Pixels(36), geometry::Pixels(40), geometry::Pixels(60)};
  struct Row {
    std::uint8_t size;
    float side, height, font_size, line_height, area_side, area_end;
  };
  // Size steps do not map one to one onto scale steps. Sizes 0 and 1 have fonts of 12 and 14 px
  // but share a line height of 16, and sizes 2 and 3 share a side padding of 12 in the field while
  // the area goes from 7 to 11.
  const std::vector<Row> rows = {
      {0, 8, 16, 12, 16, 5, 3},
      {1, 8, 24, 14, 16, 5, 3},
      {2, 12, 32, 16, 20, 7, 5},
      {3, 12, 40, 18, 20, 11, 7},
  };
  FieldScenario scenario(text_field_entity);
  // This is a shared handle to the field's own state, so a size written through it is what the
  // refine functions read.
  const text_input::SharedTextInputState state =
      scenario.update([](TextField& field, FieldScenario::Cx&, Window&) { return field.state(); });
  // Both helpers dereference the optional unchecked, so they require the refine function to have
  // set the length.
  const auto px = [](const std::optional<geometry::DefiniteLength>& length) {
    return length->to_pixels(geometry::AbsoluteLength(geometry::Pixels(0)), geometry::Pixels(16)).value;
  };
  const auto absolute_px = [](const std::optional<geometry::AbsoluteLength>& length) {
    return length->to_pixels(geometry::Pixels(16)).value;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.size));
    // The mutable borrow is a temporary that ends with this statement. Holding it in a variable
    // would keep the state borrowed while the refine functions below read it.
    state->borrow_mut()->size = row.size;
    const zuda::style::StyleRefinement field =
        refine_text_field_geometry({}, state, space, geometry::Pixels(6));
    EXPECT_FLOAT_EQ(px(field.padding.left), row.side);
    EXPECT_FLOAT_EQ(px(field.padding.right), row.side);
    // Equal minimum and maximum heights pin the field to a fixed height, whatever its content asks
    // for.
    EXPECT_EQ(field.min_size.height, field.max_size.height);
    const zuda::style::StyleRefinement typography = refine_text_field_typography({}, state, font, line);
    EXPECT_FLOAT_EQ(absolute_px(typography.text->font_size), row.font_size);
    EXPECT_FLOAT_EQ(px(typography.text->line_height), row.line_height);
    const zuda::style::StyleRefinement area = text_area::refine_text_area_geometry({}, state, space, geometry::Pixels(6));
    EXPECT_FLOAT_EQ(px(area.padding.left), row.area_side);
    EXPECT_FLOAT_EQ(px(area.padding.top), row.area_end);
  }
}

}  // namespace
}  // namespace headless::text_field
