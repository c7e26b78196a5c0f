#pragma once

// Text inputs on the headless platform, for the components' tests.
//
// InputMethod plays the platform's input method on a test window: each call
// goes, in UTF-16 units, to the input handler the window installed at its
// last draw (the focused text element's), entering the application as the
// platform does; with no handler installed it answers none and changes
// nothing. Call it from the test body, outside any update. It draws nothing:
// what a call changed shows at the next frame.
//
// TextInputScenario: an active window (800 × 600, zuda's PointerScenario)
// whose root renders one focusable box holding a TextInputElement over a TextInput made
// in that window, on the fixed-advance fake text system (characters 8 px
// wide, lines 26 px tall in the default 16 px font). The pointer, keys and
// frames are the PointerScenario's; the clock is the platform's virtual one.
//
//   TextInputScenario scenario;
//   scenario.focus();
//   scenario.input_method().replace_text_in_range(std::nullopt, "hi");
//   scenario.frame();
//   EXPECT_EQ(scenario.text(), "hi");

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "headless/text_input/text_input.h"
#include "headless/text_input/text_input_state.h"
#include "xstd/range.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/entity.h"
#include "zuda/input/input_handler.h"
#include "zuda/subscription/subscription.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_window.h"
#include "zuda/window/window.h"

namespace headless::testing {

class InputMethod {
 public:
  explicit InputMethod(zuda::testing::TestWindow& window) : window_(&window) {}

  // Whether the window holds an input handler now.
  bool has_handler() const { return window_->input_handler() != nullptr; }

  // Each answers none when no handler is installed; the void operations
  // answer whether one was.
  std::optional<zuda::input::Utf16Selection> selected_text_range();
  std::optional<xstd::Range> marked_text_range();
  // The text and the range answered.
  std::optional<std::pair<std::string, std::optional<xstd::Range>>> text_for_range(xstd::Range range);
  bool replace_text_in_range(std::optional<xstd::Range> range, std::string_view text);
  bool replace_and_mark_text_in_range(std::optional<xstd::Range> range, std::string_view text,
                                      std::optional<xstd::Range> selected_range);
  bool unmark_text();
  std::optional<geometry::Bounds<geometry::Pixels>> bounds_for_range(xstd::Range range);
  std::optional<std::size_t> character_index_for_point(geometry::Point<geometry::Pixels> point);

 private:
  zuda::testing::TestWindow* window_;
};

class TextInputScenario {
 public:
  struct Options {
    // Where the box stands in the window, and its size.
    geometry::Bounds<geometry::Pixels> box{{geometry::Pixels(10), geometry::Pixels(10)},
                                           {geometry::Pixels(200), geometry::Pixels(100)}};
    // A text area: wraps at the element's width and grows into the box.
    bool multi_line = false;
  };

  TextInputScenario() : TextInputScenario(Options{}) {}
  explicit TextInputScenario(Options options);
  ~TextInputScenario();
  TextInputScenario(const TextInputScenario&) = delete;
  TextInputScenario& operator=(const TextInputScenario&) = delete;

  zuda::testing::PointerScenario& pointer() { return *scenario_; }
  zuda::testing::TestWindow& native() const { return scenario_->native(); }
  InputMethod input_method() const { return InputMethod(native()); }
  const zuda::entity::Entity<text_input::TextInput>& input() const { return *input_; }

  // `f(TextInput&, Context<TextInput>&, Window&)` in an update of the input
  // within an update of the window; returns what f returns.
  template <typename F>
  auto update(F&& f) {
    return scenario_->update([&](zuda::window::Window& window, zuda::app::App& app) {
      return input_->update(app, [&](text_input::TextInput& input, zuda::entity::Context<text_input::TextInput>& cx) {
        return std::invoke(f, input, cx, window);
      });
    });
  }
  // `f(const TextInputState&)`, the state borrowed meanwhile.
  template <typename F>
  auto read(F&& f) {
    return scenario_->update([&](zuda::window::Window&, zuda::app::App& app) {
      return std::invoke(f, *input_->read(app).state_ref());
    });
  }
  std::string text() {
    return read([](const text_input::TextInputState& state) { return std::string(state.text); });
  }
  std::size_t caret() {
    return scenario_->update([&](zuda::window::Window&, zuda::app::App& app) { return input_->read(app).text_cursor_ix(app); });
  }
  std::optional<xstd::Range> selection() {
    return read([](const text_input::TextInputState& state) { return state.text_selection->borrow()->utf8_range(); });
  }

  // Focuses the input (text_input::TextInputLike::focus) and lets the loop
  // and the next frame run, as the platform would.
  void focus();
  // The frame the display asks for (drawn when something changed), or a
  // full redraw.
  void frame() { scenario_->frame(); }
  void redraw() { scenario_->redraw(); }
  // Moves or resizes the box from the next frame on.
  void set_box(geometry::Bounds<geometry::Pixels> box) { *box_ = box; }
  // Lets the queued work run; `by` on the virtual clock first.
  void run(std::chrono::nanoseconds by = {});

  // What the input emitted and when it was notified, in order:
  // "Changed(text)", "Focused", "Blurred", "notify".
  const std::vector<std::string>& log() const { return *log_; }
  void clear_log() { log_->clear(); }

 private:
  // Made once the window is open; the box is empty until then.
  std::optional<zuda::entity::Entity<text_input::TextInput>> input_;
  std::shared_ptr<geometry::Bounds<geometry::Pixels>> box_;
  std::unique_ptr<zuda::testing::PointerScenario> scenario_;
  std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
  std::vector<zuda::subscription::Subscription> subscriptions_;
};

}  // namespace headless::testing
