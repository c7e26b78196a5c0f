#pragma once

// Checkbox: the behaviour-only three-valued checkbox. It is rebuilt every
// frame from a CheckboxState; the value on screen lives in a check entity of
// the window's element state, one per element id (the state's interactivity
// id, or the integer id 0 without one), created from the state's `check` the
// first time the box is drawn under that id and kept while it is drawn:
//
//   CheckboxState state;
//   state.interactivity.element_id = ElementId("remember");
//   Checkbox::new_from_state(std::move(state)).set_checked_style(checked).child(check_mark)
//
// A skin reads the value through checkbox_check_entity and writes it back
// into `check` before it computes its refinements.
//
// The render: a box around the interactivity refined by `style` (after
// `on_style`), then, when enabled, `checked_style` while checked; when
// disabled, `disabled_style` and then `checked_style` while checked; then
// `indeterminate_style` or `unchecked_style` by value. While checked the box
// holds the children, fading in over 150 ms the first time; otherwise none.
//
// A click (enabled boxes only) writes `on_check(value)` into the entity, or
// else steps the value: Checked goes to Unchecked, the others to Checked.
// The click notifies nothing: the framework redraws the window after every
// click it tracks.
//
// Rendering it a second time stops the program with "take, backtrace=", and
// a builder called after the render with "deref mut, backtrace=".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "xstd/default_option.h"
#include "zuda/components/div.h"
#include "zuda/components/interactivity.h"
#include "zuda/element/parental.h"
#include "zuda/element/state_component.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"
#include "zuda/util/debug_formatter.h"
#include "zuda/Forward.h"

namespace headless::checkbox {

enum class CheckboxCheck : std::uint8_t { Unchecked = 0, Indeterminate = 1, Checked = 2 };

// Checked for true, Unchecked for false.
constexpr CheckboxCheck checkbox_check_from(bool checked) {
  return checked ? CheckboxCheck::Checked : CheckboxCheck::Unchecked;
}

// "Unchecked", "Indeterminate", "Checked".
std::string_view checkbox_check_name(CheckboxCheck check);

// The check entity's value.
struct CheckboxValue {
  static constexpr std::string_view type_name = "headless::components::checkbox::CheckboxValue";
  CheckboxCheck check = CheckboxCheck::Unchecked;
};

// Decides the value a click leaves from the value it found.
using OnCheck =
    std::shared_ptr<const std::function<CheckboxCheck(CheckboxCheck check, zuda::window::Window& window,
                                                      zuda::app::App& app)>>;

struct CheckboxState {
  // The check mark a skin supplies, shown while checked.
  zuda::element::ChildList children;
  // Its element id keys the check entity.
  zuda::components::Interactivity interactivity;
  zuda::style::StyleRefinement style;
  std::optional<zuda::style::StyleRefinement> checked_style;
  std::optional<zuda::style::StyleRefinement> unchecked_style;
  std::optional<zuda::style::StyleRefinement> indeterminate_style;
  std::optional<zuda::style::StyleRefinement> disabled_style;
  zuda::style::StyleCallback on_style;  // run on `style` at every render
  OnCheck on_check;                     // none: the default cycle
  bool disabled = false;
  // The check entity's first value.
  CheckboxCheck check = CheckboxCheck::Unchecked;

  // ---- What the skins read ----
  bool high_contrast = false;
  std::uint8_t size = 1;     // 0 to 2
  std::uint8_t variant = 1;  // 0 to 2
  std::uint8_t color = 26;   // an accent colour id; 26: the theme's accent
};

// The value a click leaves without `on_check`.
constexpr CheckboxCheck next_checkbox_check(CheckboxCheck check) {
  return check == CheckboxCheck::Checked ? CheckboxCheck::Unchecked : CheckboxCheck::Checked;
}

// The check entity of `state`'s element id under the view being rendered,
// made from `state.check` when the window has none for it yet. Stops the
// program when no view is rendering.
zuda::entity::Entity<CheckboxValue> checkbox_check_entity(const CheckboxState& state, zuda::window::Window& window,
                                                          zuda::app::App& app);

// The builders of an owner of a CheckboxState; Self gives `CheckboxState&
// state_mut()`. Each replaces one refinement and returns the owner.
template <typename Self>
class CheckboxLike {
 public:
  Self set_style(zuda::style::StyleRefinement style) && {
    state().style = std::move(style);
    return std::move(self());
  }
  Self set_checked_style(zuda::style::StyleRefinement style) && {
    state().checked_style = std::move(style);
    return std::move(self());
  }
  Self set_disabled_style(zuda::style::StyleRefinement style) && {
    state().disabled_style = std::move(style);
    return std::move(self());
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  CheckboxState& state() { return self().state_mut(); }
};

class Checkbox : public zuda::element::StateComponent<Checkbox>,
                 public zuda::element::Parental<Checkbox>,
                 public CheckboxLike<Checkbox> {
 public:
  static constexpr std::string_view type_name = "headless::components::checkbox::checkbox::Checkbox";

  Checkbox() = default;
  static Checkbox new_from_state(CheckboxState state) { return Checkbox(std::move(state)); }

  CheckboxState& state_mut() { return *state_; }
  const CheckboxState& state() const { return *state_; }

  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(state_mut().children, std::forward<Children>(children));
  }

  // Takes the state out and builds the box.
  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app);

 private:
  explicit Checkbox(CheckboxState state) : state_(std::move(state)) {}

  xstd::DefaultOption<CheckboxState> state_;
};

}  // namespace headless::checkbox

template <>
struct fmt::formatter<headless::checkbox::CheckboxCheck> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(headless::checkbox::CheckboxCheck check, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}", headless::checkbox::checkbox_check_name(check));
  }
};
