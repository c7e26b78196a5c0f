// Focus, blur and window activation as the input hears of them from its
// window, the caret's blink on the virtual clock, the drag selection, the
// input's own state operations, and what a masked input leaves in the log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/pixels.h"
#include "headless/testing/text_input.h"
#include "headless/text_input/text_input.h"
#include "xlog/testing/log_capture.h"
#include "zuda/mouse/mouse_button.h"

namespace headless::text_input {
namespace {

using headless::testing::TextInputScenario;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Cx = zuda::entity::Context<TextInput>;
using namespace std::chrono_literals;

// Gives the caret's state at this instant. False can mean the dark half of a blink as well as a
// caret that isn't painted at all, so a test has to know where in the blink it asks.
bool caret_shown(TextInputScenario& scenario) {
  return scenario.pointer().update([&](zuda::window::Window&, zuda::app::App& app) {
    return scenario.input().read(app).text_cursor_entity().read(app).is_shown();
  });
}

// Drops the "notify" entries and keeps the rest in order, so that a test can compare the exact
// events without depending on how often the input asked to be redrawn.
std::vector<std::string> events_only(const std::vector<std::string>& log) {
  std::vector<std::string> events;
  for (const std::string& entry : log) {
    if (entry != "notify") events.push_back(entry);
  }
  return events;
}

// Takes the focus away through the window, without giving it to another element, and draws a frame
// before the caller looks at the outcome.
void blur_window(TextInputScenario& scenario) {
  scenario.pointer().update([](zuda::window::Window& window, zuda::app::App&) { window.blur(); });
  scenario.frame();
}

TEST(TextInputFocus, FocusEmitsOnceAndTheCaretBlinksEvery500Ms) {
  TextInputScenario scenario;
  scenario.focus();
  EXPECT_THAT(events_only(scenario.log()), ElementsAre("Focused"));

  // The first state is read and not assumed; the checks only ask that it flips at 500 ms, not a
  // millisecond earlier, and flips back at 1000 ms.
  const bool shown = caret_shown(scenario);
  scenario.run(499ms);
  EXPECT_EQ(caret_shown(scenario), shown);
  scenario.run(1ms);
  EXPECT_EQ(caret_shown(scenario), !shown);
  scenario.run(500ms);
  EXPECT_EQ(caret_shown(scenario), shown);
  EXPECT_THAT(events_only(scenario.log()), ElementsAre("Focused")) << "blinking emits nothing";
}

TEST(TextInputFocus, BlurClearsTheSelectionAndKeepsTheCaret) {
  TextInputScenario scenario;
  scenario.focus();
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, "hello"));
  // Typing left the caret at 5, so selecting to 2 gives {2, 5} with the caret at its start. Since
  // 2 is neither end of the text, a blur that reset the caret would be noticed.
  scenario.update([](TextInput& input, Cx& cx, zuda::window::Window&) { input.select_to(2, cx); });
  scenario.frame();
  EXPECT_EQ(scenario.selection(), (xstd::Range{2, 5}));
  scenario.clear_log();

  blur_window(scenario);
  EXPECT_THAT(events_only(scenario.log()), ElementsAre("Blurred"));
  EXPECT_EQ(scenario.selection(), std::nullopt);
  EXPECT_EQ(scenario.caret(), 2u);
  EXPECT_FALSE(caret_shown(scenario)) << "an input without focus paints no caret";
  // Without the focus the input no longer receives text from the platform's input method.
  EXPECT_FALSE(scenario.input_method().has_handler());
}

TEST(TextInputFocus, ADisabledInputIsFocusedWithoutBlinking) {
  TextInputScenario scenario;
  // Disabled before it gets the focus, so the blink has no chance to start.
  scenario.update([](TextInput& input, Cx&, zuda::window::Window&) { input.state_ref_mut()->disabled = true; });
  scenario.focus();
  EXPECT_THAT(events_only(scenario.log()), ElementsAre("Focused"));
  scenario.clear_log();
  // Two seconds span four blink intervals. The whole log is checked here, not just the events,
  // because a blink step would show only as a "notify".
  scenario.run(2s);
  EXPECT_THAT(scenario.log(), IsEmpty()) << "no blink step notifies the caret";
  EXPECT_FALSE(caret_shown(scenario));
}

TEST(TextInputFocus, ActivationReplaysTheFocusOnlyWhereTheInputHoldsIt) {
  TextInputScenario scenario;
  scenario.focus();
  zuda::testing::TestWindow& native = scenario.native();
  // Removes the "Focused" of the first focusing, so the one expected below can come only from the
  // activation.
  scenario.clear_log();

  native.simulate_active_status_change(false);
  scenario.run();
  EXPECT_THAT(events_only(scenario.log()), IsEmpty()) << "deactivation causes nothing";
  native.simulate_active_status_change(true);
  scenario.run();
  EXPECT_THAT(events_only(scenario.log()), ElementsAre("Focused"));

  blur_window(scenario);
  native.simulate_active_status_change(false);
  scenario.run();
  // Discards what the blur and the deactivation logged, so the check that follows covers the
  // activation alone.
  scenario.clear_log();
  native.simulate_active_status_change(true);
  scenario.run();
  EXPECT_THAT(events_only(scenario.log()), IsEmpty()) << "the focus is elsewhere";
}

// A drag selection as a press starts it: present at the caret and pending.
void start_drag(TextInputScenario& scenario) {
  scenario.update([](TextInput& input, Cx&, zuda::window::Window&) {
    // Pending marks a drag in progress, which the pointer moves then extend. The range is fixed at
    // {0, 0}, so the caret has to be at 0 when this is called.
    input.text_selection()->borrow_mut()->set_utf8_range_(xstd::Range{0, 0}).set_pending_(true);
  });
}

TEST(TextInputDrag, KeepsSelectingOutsideTheElement) {
  TextInputScenario scenario;
  scenario.focus();
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, "hello world"));
  // Typing left the caret at 11; it goes back to 0 to agree with the empty range start_drag sets.
  scenario.update([](TextInput& input, Cx& cx, zuda::window::Window&) { input.move_to(0, cx); });
  scenario.frame();
  start_drag(scenario);

  // The box starts at x 10 and characters are 8 px wide, so this is 2 px into the fourth
  // character, nearest to the boundary at 3.
  scenario.pointer().move_to(10 + 3 * 8 + 2, 20, zuda::mouse::MouseButton::Left);
  EXPECT_EQ(scenario.selection(), (xstd::Range{0, 3}));
  scenario.pointer().move_to(600, 300, zuda::mouse::MouseButton::Left);
  EXPECT_EQ(scenario.selection(), (xstd::Range{0, 11})) << "past the element: to the line's end";
  EXPECT_EQ(scenario.caret(), 11u);
  // Had the drag gone on, this position would have shrunk the selection to {0, 5}.
  scenario.pointer().move_to(10 + 5 * 8 + 2, 20);
  EXPECT_EQ(scenario.selection(), (xstd::Range{0, 11})) << "no button held, no drag";
}

// The pointer stands three characters into the painted placeholder, but the text is empty: an
// offset of 3 taken from the placeholder would lie outside it, so selection and caret must stay at
// 0.
TEST(TextInputDrag, OverAPlaceholderSelectsNothing) {
  TextInputScenario scenario;
  scenario.update([](TextInput& input, Cx&, zuda::window::Window&) { input.state_ref_mut()->placeholder = "Name"; });
  scenario.focus();
  start_drag(scenario);
  scenario.pointer().move_to(10 + 3 * 8, 20, zuda::mouse::MouseButton::Left);
  EXPECT_EQ(scenario.selection(), (xstd::Range{0, 0}));
  EXPECT_EQ(scenario.caret(), 0u);
}

TEST(TextInputState, SetTextResetsSelectionCaretAndHistory) {
  TextInputScenario scenario;
  scenario.focus();
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, "hello"));
  // Leaves a selection of {1, 5}, a caret at 1 and the typing in the history, so each of the three
  // resets has something to clear.
  scenario.update([](TextInput& input, Cx& cx, zuda::window::Window&) { input.select_to(1, cx); });
  scenario.clear_log();

  scenario.update([](TextInput& input, Cx& cx, zuda::window::Window&) { input.set_text_("new", cx); });
  EXPECT_EQ(scenario.selection(), std::nullopt);
  EXPECT_EQ(scenario.caret(), 0u);
  EXPECT_EQ(scenario.read([](const TextInputState& state) { return state.history.undo_stack().size(); }), 0u);
  EXPECT_THAT(events_only(scenario.log()), IsEmpty()) << "set_text_ says nothing";

  // Unlike set_text_, this variant reports the change, once and with the new text.
  scenario.update([](TextInput& input, Cx& cx, zuda::window::Window&) { input.set_text_notify_("newer", cx); });
  EXPECT_THAT(events_only(scenario.log()), ElementsAre("Changed(newer)"));
}

TEST(TextInputState, EachInputHasItsOwnFocusAndCaretAndTheLastValidatorWins) {
  TextInputScenario scenario;
  scenario.pointer().update([&](zuda::window::Window& window, zuda::app::App& app) {
    // The second input lives in the same window and app but is never drawn, which is why its line
    // boxes, line count and visible range are still empty below.
    const auto other = text_input_entity(window, app);
    const TextInput& first = scenario.input().read(app);
    const TextInput& second = other.read(app);
    EXPECT_NE(first.state_ref()->focus_handle.focus_id(), second.state_ref()->focus_handle.focus_id());
    EXPECT_NE(first.text_cursor_entity().entity_id(), second.text_cursor_entity().entity_id());
    const auto fresh = second.state_ref();
    EXPECT_EQ(std::string_view(fresh->text), "");
    EXPECT_EQ(fresh->marked_range, std::nullopt);
    EXPECT_TRUE(fresh->line_boxes.empty());
    EXPECT_EQ(fresh->line_count, 0u);
    EXPECT_EQ(fresh->visible_range, (xstd::Range{0, 0}));
  });
  scenario.focus();
  scenario.update([](TextInput& input, Cx&, zuda::window::Window&) {
    // This validator refuses everything. If it were still consulted after the second one is set,
    // "ok" would be rejected.
    input.on_validate_([](std::string_view) { return false; });
    input.on_validate_([](std::string_view candidate) { return candidate != "no"; });
  });
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, "ok"));
  EXPECT_EQ(scenario.text(), "ok");
}

TEST(TextInputCharacterPalette, TheWindowAsksThePlatform) {
  TextInputScenario scenario;
  // Set up before the call, so that the call's message falls within the capture.
  xlog::testing::LogCapture capture;
  scenario.update([](TextInput& input, Cx& cx, zuda::window::Window& window) { input.show_character_palette(window, cx); });
  scenario.run();
  EXPECT_EQ(scenario.native().character_palettes_shown(), 1);
  EXPECT_THAT(capture.messages(), Contains("show_character_palette"));
}

TEST(TextInputMasked, TypingLeavesNoCharacterInTheLog) {
  // The capture comes before the scenario, so the messages of building and focusing the input are
  // searched too.
  xlog::testing::LogCapture capture;
  TextInputScenario scenario;
  scenario.update([](TextInput& input, Cx&, zuda::window::Window&) { input.state_ref_mut()->masked = true; });
  scenario.focus();
  // None of these is an ASCII character, so finding one in a message points to the typed text and
  // not to the message's own wording.
  const std::vector<std::string_view> secret = {"ŧ", "€", "§", "¶", "ø"};
  for (const std::string_view character : secret) {
    // Each character is first marked, as during a composition, and then committed, so both ways
    // into the text are covered.
    ASSERT_TRUE(scenario.input_method().replace_and_mark_text_in_range(std::nullopt, character, std::nullopt));
    ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, character));
    scenario.frame();
  }
  EXPECT_EQ(scenario.text(), "ŧ€§¶ø");
  const std::vector<xlog::testing::CapturedRecord> records = capture.records();
  // The search below would also pass on an empty log. Five characters with two calls each make 10,
  // and more records than that show that logging was at work.
  EXPECT_GT(records.size(), 10u);
  for (const xlog::testing::CapturedRecord& record : records) {
    // Searched one by one, because a message holding a single character would escape a search for
    // the whole text.
    for (const std::string_view character : secret) {
      EXPECT_EQ(record.message.find(character), std::string::npos) << record.target << ": " << record.message;
    }
  }
}

}  // namespace
}  // namespace headless::text_input
