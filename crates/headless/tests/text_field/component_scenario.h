#pragma once

// A TextField or a TextArea in a window (800 × 600), inside a box at
// (10, 10), 200 × 100, whose own listeners count what the component lets
// through: the area's actions (Up, Enter) and the wheel. The text input key
// bindings are in the keymap; the text system is the fake one (8 px
// characters on 26 px lines). Keys and the pointer are the
// PointerScenario's; the clock is virtual.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "headless/testing/text_input.h"
#include "headless/text_input/text_input_actions.h"
#include "headless/text_input/text_input_state.h"
#include "xstd/range.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/parental.h"
#include "zuda/entity/entity.h"
#include "zuda/subscription/subscription.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace headless::testing {

template <typename V>
class ComponentScenario {
 public:
  using Cx = zuda::entity::Context<V>;
  using Make = std::function<zuda::entity::Entity<V>(zuda::window::Window&, zuda::app::App&)>;

  explicit ComponentScenario(Make make)
      : scenario_(std::make_unique<zuda::testing::PointerScenario>(
            [this](zuda::window::Window&, zuda::app::App&) { return build(); })) {
    scenario_->update([&](zuda::window::Window& window, zuda::app::App& app) {
      text_input::init(app);
      view_ = make(window, app);
      state_ = view_->read(app).state();
      subscriptions_.push_back(app.on_notify_entity_event<text_input::TextInputEvent>(
          *view_, [log = log_](const text_input::TextInputEvent& event, zuda::app::App&) {
            if (const auto* changed = std::get_if<text_input::TextInputEvent::Changed>(&event.value)) {
              log->push_back("Changed(" + std::string(changed->text) + ")");
            } else if (std::holds_alternative<text_input::TextInputEvent::Focused>(event.value)) {
              log->push_back("Focused");
            } else {
              log->push_back("Blurred");
            }
          }));
    });
    native().simulate_active_status_change(true);
    run();
    scenario_->redraw();
  }
  ~ComponentScenario() {
    subscriptions_.clear();
    view_.reset();
  }

  zuda::testing::PointerScenario& pointer() { return *scenario_; }
  zuda::testing::TestWindow& native() const { return scenario_->native(); }
  InputMethod input_method() const { return InputMethod(native()); }

  // `f(V&, Context<V>&, Window&)` in an update of the view.
  template <typename F>
  auto update(F&& f) {
    return scenario_->update([&](zuda::window::Window& window, zuda::app::App& app) {
      return view_->update(app, [&](V& view, Cx& cx) { return std::invoke(f, view, cx, window); });
    });
  }
  // `f(TextInputState&)`, the state borrowed meanwhile; works after release().
  template <typename F>
  auto with_state(F&& f) {
    return std::invoke(f, *state_->borrow_mut());
  }
  std::string text() {
    return with_state([](text_input::TextInputState& state) { return std::string(state.text); });
  }
  std::optional<xstd::Range> selection() {
    return with_state([](text_input::TextInputState& state) { return state.text_selection->borrow()->utf8_range(); });
  }
  std::size_t caret() {
    return scenario_->update([&](zuda::window::Window&, zuda::app::App& app) {
      return with_state([&](text_input::TextInputState& state) { return state.text_cursor.read(app).utf8_ix(); });
    });
  }
  std::optional<std::string> clipboard_text() {
    return scenario_->update([](zuda::window::Window&, zuda::app::App& app) -> std::optional<std::string> {
      std::optional<zuda::clipboard::ClipboardItem> item = app.read_from_clipboard();
      if (!item) return std::nullopt;
      return item->text();
    });
  }
  void write_clipboard(zuda::clipboard::ClipboardItem item) {
    scenario_->update([&](zuda::window::Window&, zuda::app::App& app) { app.write_to_clipboard(std::move(item)); });
  }

  // Focuses the component's input and lets the loop and a frame run.
  void focus() {
    update([](V& view, Cx& cx, zuda::window::Window&) { view.focus(cx); });
    run();
    frame();
  }
  // Types `text` through the input method, as the platform does.
  void type(std::string_view text) {
    input_method().replace_text_in_range(std::nullopt, text);
    frame();
  }
  void key(std::string_view keystroke) {
    scenario_->key_down(keystroke);
    scenario_->key_up(keystroke);
  }
  void frame() { scenario_->frame(); }
  void run(std::chrono::nanoseconds by = {}) {
    if (by.count() > 0) scenario_->platform().dispatcher().advance_clock(by);
    scenario_->platform().dispatcher().run_until_parked();
  }

  // Drops the test's handle of the component and renders it no more; the
  // state stays reachable through with_state.
  void release() {
    subscriptions_.clear();
    view_.reset();
  }

  const std::vector<std::string>& log() const { return *log_; }
  void clear_log() { log_->clear(); }
  int parent_up() const { return counts_->up; }
  int parent_enter() const { return counts_->enter; }
  int parent_wheel() const { return counts_->wheel; }

 private:
  struct Counts {
    int up = 0;
    int enter = 0;
    int wheel = 0;
  };

  zuda::components::Div build() {
    zuda::components::Div parent = zuda::testing::box_at(10, 10, 200, 100);
    parent.interactivity().on_action<text_input::xaction::Up>(
        [counts = counts_](const text_input::xaction::Up&, zuda::window::Window&, zuda::app::App&) { ++counts->up; });
    parent.interactivity().on_action<text_input::xaction::Enter>(
        [counts = counts_](const text_input::xaction::Enter&, zuda::window::Window&, zuda::app::App&) {
          ++counts->enter;
        });
    parent.interactivity().on_scroll_wheel(
        [counts = counts_](const zuda::mouse::ScrollWheelEvent&, zuda::window::Window&, zuda::app::App&) {
          ++counts->wheel;
        });
    if (view_) parent = std::move(parent).child(*view_);
    return zuda::testing::box_at(0, 0, 800, 600).child(std::move(parent));
  }

  std::optional<zuda::entity::Entity<V>> view_;
  text_input::SharedTextInputState state_;
  std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
  std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
  std::vector<zuda::subscription::Subscription> subscriptions_;
  std::unique_ptr<zuda::testing::PointerScenario> scenario_;
};

}  // namespace headless::testing
