/*
 * Drives a text input as a platform's input method and event loop would, and logs what the input
 * reports. The input-method calls hand a callback to the window, which lends it the input handler,
 * and fold the outcome into one optional or a bool. The scenario builds a window around a box,
 * creates the input inside an update, and writes its events and notifications to one shared log in
 * the order they arrive. Focus and time take effect only once the queued work has run.
 */
#include "headless/testing/text_input.h"

#include <string>
#include <variant>

#include "headless/text_input/text_input_element.h"
#include "zuda/app/app_manager.h"
#include "zuda/components/div.h"
#include "zuda/element/parental.h"

namespace headless::testing {

using zuda::input::PlatformInputHandler;

namespace {
// Visitor for the event variant: an alternative without an overload here does not compile. A
// change to "ab" is logged as "Changed(ab)".
struct Describe {
  std::string operator()(const text_input::TextInputEvent::Changed& changed) const {
    return "Changed(" + std::string(changed.text) + ")";
  }
  std::string operator()(const text_input::TextInputEvent::Focused&) const { return "Focused"; }
  std::string operator()(const text_input::TextInputEvent::Blurred&) const { return "Blurred"; }
};
}  // namespace

// Two optionals are folded into one, so a caller cannot tell a callback that gave no result from a
// handler that has no selection.
std::optional<zuda::input::Utf16Selection> InputMethod::selected_text_range() {
  return window_
      ->simulate_input_method([](PlatformInputHandler& handler) { return handler.selected_text_range(false); })
      .value_or(std::nullopt);
}

std::optional<xstd::Range> InputMethod::marked_text_range() {
  return window_->simulate_input_method([](PlatformInputHandler& handler) { return handler.marked_text_range(); })
      .value_or(std::nullopt);
}

std::optional<std::pair<std::string, std::optional<xstd::Range>>> InputMethod::text_for_range(xstd::Range range) {
  using Answer = std::optional<std::pair<std::string, std::optional<xstd::Range>>>;
  // The return type is spelled out because the two returns, nullopt and a pair, would otherwise
  // deduce different types.
  return window_
      ->simulate_input_method([&](PlatformInputHandler& handler) -> Answer {
        // Filled in by the handler as an out parameter; it stays empty if the handler leaves it
        // alone.
        std::optional<xstd::Range> adjusted;
        std::optional<std::string> text = handler.text_for_range(range, adjusted);
        if (!text) return std::nullopt;
        return std::pair(std::move(*text), adjusted);
      })
      .value_or(std::nullopt);
}

// True means that the callback ran, not that the text changed: the handler's call gives no answer,
// so the lambda supplies one.
bool InputMethod::replace_text_in_range(std::optional<xstd::Range> range, std::string_view text) {
  return window_
      ->simulate_input_method([&](PlatformInputHandler& handler) {
        handler.replace_text_in_range(range, text);
        return true;
      })
      .has_value();
}

bool InputMethod::replace_and_mark_text_in_range(std::optional<xstd::Range> range, std::string_view text,
                                                 std::optional<xstd::Range> selected_range) {
  return window_
      ->simulate_input_method([&](PlatformInputHandler& handler) {
        handler.replace_and_mark_text_in_range(range, text, selected_range);
        return true;
      })
      .has_value();
}

bool InputMethod::unmark_text() {
  return window_
      ->simulate_input_method([](PlatformInputHandler& handler) {
        handler.unmark_text();
        return true;
      })
      .has_value();
}

std::optional<geometry::Bounds<geometry::Pixels>> InputMethod::bounds_for_range(xstd::Range range) {
  return window_->simulate_input_method([&](PlatformInputHandler& handler) { return handler.bounds_for_range(range); })
      .value_or(std::nullopt);
}

std::optional<std::size_t> InputMethod::character_index_for_point(geometry::Point<geometry::Pixels> point) {
  return window_
      ->simulate_input_method([&](PlatformInputHandler& handler) { return handler.character_index_for_point(point); })
      .value_or(std::nullopt);
}

TextInputScenario::TextInputScenario(Options options)
    : box_(std::make_shared<geometry::Bounds<geometry::Pixels>>(options.box)),
      scenario_(std::make_unique<zuda::testing::PointerScenario>(
          [this, box = box_](zuda::window::Window& window, zuda::app::App& app) {
            // The box is read through the shared pointer on every draw, so a changed box shows at
            // the next one.
            zuda::components::Div shown = zuda::testing::box_at(box->origin.x.value, box->origin.y.value,
                                                                box->size.width.value, box->size.height.value);
            // Draws before the update below find no input yet and show the bare box.
            if (input_) {
              const zuda::focus::FocusHandle focus_handle = input_->read(app).state_ref()->focus_handle;
              shown = std::move(shown).focusable(focus_handle).child(text_input::TextInputElement(*input_));
            }
            // The root fills the window; the box stands inside it.
            const geometry::Size<geometry::Pixels> size = window.viewport_size();
            return zuda::testing::box_at(0, 0, size.width.value, size.height.value).child(std::move(shown));
          })) {
  scenario_->update([&](zuda::window::Window& window, zuda::app::App& app) {
    input_ = text_input::text_input_entity(window, app);
    input_->read(app).state_ref_mut()->multi_line = options.multi_line;
    // Both callbacks hold their own copy of the log pointer and do not reach through the scenario
    // object.
    subscriptions_.push_back(app.on_notify_entity_event<text_input::TextInputEvent>(
        *input_, [log = log_](const text_input::TextInputEvent& event, zuda::app::App&) {
          log->push_back(std::visit(Describe{}, event.value));
        }));
    subscriptions_.push_back(app.on_notify_entity(*input_, [log = log_](zuda::app::AppManager&) {
      log->push_back("notify");
      return true;
    }));
  });
  // Focus events come from an active window only.
  native().simulate_active_status_change(true);
  run();
  scenario_->redraw();
}

// The members are destroyed after this body, so subscriptions and then the input are let go while
// the scenario's app still exists.
TextInputScenario::~TextInputScenario() {
  subscriptions_.clear();
  input_.reset();
}

// The input's focus step is deferred: running the queue carries it out, and the frame then draws
// the result.
void TextInputScenario::focus() {
  scenario_->update([&](zuda::window::Window&, zuda::app::App& app) {
    input_->update(app, [](text_input::TextInput& input, zuda::entity::Context<text_input::TextInput>& cx) {
      input.focus(cx);
    });
  });
  run();
  frame();
}

// The clock moves first, so timers due within `by` can fire in the same run. With zero or a
// negative `by` only work that is already due runs.
void TextInputScenario::run(std::chrono::nanoseconds by) {
  if (by.count() > 0) scenario_->platform().dispatcher().advance_clock(by);
  scenario_->platform().dispatcher().run_until_parked();
}

}  // namespace headless::testing
