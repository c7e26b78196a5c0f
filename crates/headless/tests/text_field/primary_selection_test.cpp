// The primary selection in the text inputs: a selection becomes it as it is
// made, by the keys or the pointer, a masked field's never does, and a
// middle click pastes it where it lands (a field's line feeds as spaces);
// the clipboard stays out of both.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "headless/text_area/text_area.h"
#include "headless/text_field/text_field.h"
#include "text_field/component_scenario.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/testing/pointer_scenario.h"

namespace headless::text_field {
namespace {

using FieldScenario = headless::testing::ComponentScenario<TextField>;
using AreaScenario = headless::testing::ComponentScenario<text_area::TextArea>;

// An empty result means either that the primary selection holds nothing or that its item has no
// text, so comparing it with a string fails in both cases.
template <typename Scenario>
std::optional<std::string> primary_text(Scenario& scenario) {
  return scenario.pointer().update([](zuda::window::Window&, zuda::app::App& app) -> std::optional<std::string> {
    const std::optional<zuda::clipboard::ClipboardItem> item = app.read_from_primary();
    return item ? item->text() : std::nullopt;
  });
}

// Writes the primary selection through the app, without any input taking part. The tests use it to
// plant a marker whose survival or loss shows whether the input wrote there.
template <typename Scenario>
void set_primary(Scenario& scenario, std::string text) {
  scenario.pointer().update([&](zuda::window::Window&, zuda::app::App& app) {
    app.write_to_primary(zuda::clipboard::ClipboardItem::new_string(std::move(text)));
  });
}

TEST(PrimarySelection, ASelectionBecomesThePrimarySelectionAsItIsMade) {
  struct Case {
    const char* name;
    std::vector<const char*> keys;
    std::optional<std::string> primary;
  };
  // Typing leaves the caret at byte 11, so one shift-left selects {10, 11}, "z", and three select
  // {8, 11}, "baz". The first case makes no selection and must leave the marker "before" in place.
  const std::vector<Case> cases = {
      {"a caret alone selects nothing", {"home"}, "before"},
      {"shift-left takes one character", {"shift-left"}, "z"},
      {"each step of a growing selection", {"shift-left", "shift-left", "shift-left"}, "baz"},
      {"ctrl-a takes the whole text", {"ctrl-a"}, "foo bar baz"},
      {"collapsing keeps the last selection", {"ctrl-a", "right"}, "foo bar baz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldScenario scenario(text_field_entity);
    scenario.focus();
    scenario.type("foo bar baz");
    // The marker goes in after the typing and before the keys, so whatever replaces it came from a
    // key of the case.
    set_primary(scenario, "before");
    scenario.write_clipboard(zuda::clipboard::ClipboardItem::new_string("copied"));
    for (const char* key : c.keys) scenario.key(key);
    // Read once, after the last key: the three-step case pins the final "baz", not the "z" and
    // "az" on the way.
    EXPECT_EQ(primary_text(scenario), c.primary);
    EXPECT_EQ(scenario.clipboard_text(), "copied");
  }
}

TEST(PrimarySelection, ADragAndADoubleClickSetIt) {
  FieldScenario scenario(text_field_entity);
  scenario.focus();
  scenario.type("foo bar baz");
  // The field's text starts near the box's left edge, 8 px a character.
  scenario.pointer().drag({geometry::px(12), geometry::px(20)}, {geometry::px(205), geometry::px(20)});
  // Eleven characters of 8 px are 88 px wide, so a drag ending at x 205 is well past the text and
  // takes all of it.
  EXPECT_EQ(primary_text(scenario), "foo bar baz");
  // Overwrites what the drag left, so the "foo" expected below can only come from the double
  // click.
  set_primary(scenario, "elsewhere");
  zuda::testing::PointerScenario& pointer = scenario.pointer();
  // The press is built by hand because it has to carry a click count of 2. No single click comes
  // before it; the count alone makes it a double click.
  pointer.native().simulate_input(zuda::mouse::MouseDownEvent{.button = zuda::mouse::MouseButton::Left,
                                                              .position = {geometry::px(12), geometry::px(20)},
                                                              .modifiers = {},
                                                              .click_count = 2,
                                                              .first_mouse = false});
  pointer.frame();
  pointer.release(12.0f, 20.0f);
  EXPECT_EQ(primary_text(scenario), "foo") << "the word under the double click";
}

TEST(PrimarySelection, AMaskedFieldNeverSetsIt) {
  FieldScenario scenario(text_field_entity);
  // Masked before anything is typed, so no selection is ever made while the text is plain.
  scenario.with_state([](text_input::TextInputState& state) { state.masked = true; });
  scenario.focus();
  scenario.type("sk-secret");
  set_primary(scenario, "before");
  // Ctrl-a makes a selection and shift-left then alters it; the marker has to outlast both.
  scenario.key("ctrl-a");
  scenario.key("shift-left");
  EXPECT_EQ(primary_text(scenario), "before");
}

TEST(PrimarySelection, AMiddleClickPastesItWhereItLands) {
  struct Case {
    const char* name;
    bool area;
    // The click's x decides where the paste goes: "abc" ends 24 px into the field, so 205 lands
    // behind it and 11 lands before it, although typing left the caret at byte 3.
    float x;
    std::string primary;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"past the end of a field's text", false, 205.0f, "!", "abc!"},
      {"before a field's text", false, 11.0f, "> ", "> abc"},
      {"a field's line feeds become spaces", false, 205.0f, " one\ntwo", "abc one two"},
      {"an area keeps its line feeds", true, 205.0f, "\nnext", "abc\nnext"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Generic over the scenario, since the field's and the area's are different types and share
    // only the calls made here.
    const auto check = [&](auto& scenario) {
      scenario.focus();
      scenario.type("abc");
      scenario.write_clipboard(zuda::clipboard::ClipboardItem::new_string("copied"));
      // Differs from the clipboard's "copied", so a paste from the wrong source would show up in
      // the text.
      set_primary(scenario, c.primary);
      scenario.pointer().click(c.x, 20.0f, zuda::mouse::MouseButton::Middle);
      EXPECT_EQ(scenario.text(), c.expected);
      EXPECT_EQ(scenario.clipboard_text(), "copied");
    };
    if (c.area) {
      AreaScenario scenario(text_area::text_area_entity);
      check(scenario);
    } else {
      FieldScenario scenario(text_field_entity);
      check(scenario);
    }
  }
}

// No marker is planted here and typing selects nothing, so the click at the spot where the table
// above pastes "!" finds nothing to insert.
TEST(PrimarySelection, AMiddleClickWithNothingSelectedAnywhereChangesNothing) {
  FieldScenario scenario(text_field_entity);
  scenario.focus();
  scenario.type("abc");
  scenario.pointer().click(205.0f, 20.0f, zuda::mouse::MouseButton::Middle);
  EXPECT_EQ(scenario.text(), "abc");
}

}  // namespace
}  // namespace headless::text_field
