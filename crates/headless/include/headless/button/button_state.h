#pragma once

// ButtonState: what a button contains and how it looks in each of its
// states, and ButtonLike, the builders of everything that owns one (the
// behaviour-only Button, the skins' buttons, select triggers, tab buttons).
//
// The state carries no colours or sizes: a skin computes one refinement per
// slot from the state and its theme and installs it with the builders
// below, every time the owner renders. The owner sets the other fields
// (disabled, selected, size, scaling, colours, interactivity, children)
// directly on the state.
//
// How the slots combine on screen (Button's render):
//   enabled    style, then selected_style when selected; focused_style while
//              focused; hovered_style (then selected_style again when
//              selected) while hovered; active_style while pressed, unless
//              selected
//   disabled   style, then disabled_style; disabled_focused_style while
//              focused; no hover or pressed look, and no pointer, key or
//              action listener

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "xstd/default_option.h"
#include "xsystem/xtheme/radius.h"
#include "zuda/components/interactivity.h"
#include "zuda/element/parental.h"
#include "zuda/style/style.h"

namespace headless::button {

// The shape of a skin's look. The three link variants are text only.
enum class ButtonVariant : std::uint8_t {
  LinkUnderline = 0,  // underlined on hover
  LinkPointer = 1,    // underlined on hover, with the pointing hand
  LinkPlain = 2,      // no hover decoration
  Raised = 3,         // gradient face, inset shadows while pressed
  Filled = 4,         // solid face
  Framed = 5,         // translucent surface inside a 1 px ring
  Tinted = 6,         // alpha-tinted face
  Outlined = 7,       // 1 px ring, no face
  Bare = 8,           // no face until hovered
};

struct ButtonState {
  // The box's id, focus handle and listeners.
  zuda::components::Interactivity interactivity;
  // The label and icon; rendering moves them into the box.
  xstd::DefaultOption<zuda::element::ChildList> children;

  zuda::style::StyleRefinement style;  // applied always
  std::optional<zuda::style::StyleRefinement> hovered_style;
  std::optional<zuda::style::StyleRefinement> active_style;
  std::optional<zuda::style::StyleRefinement> focused_style;
  std::optional<zuda::style::StyleRefinement> selected_style;
  std::optional<zuda::style::StyleRefinement> disabled_style;
  std::optional<zuda::style::StyleRefinement> disabled_focused_style;
  // Run on `style`, and on `hovered_style` when there is one, at render.
  zuda::style::StyleCallback on_style;
  zuda::style::StyleCallback on_hovered_style;

  bool disabled = false;
  bool selected = false;

  // ---- What the skins read ----
  std::optional<xsystem::xtheme::Radius> radius;  // corner radius; absent: the theme's
  std::optional<bool> scaling;  // full (true) or compact (false) spacing; absent: the theme's
  std::uint8_t size = 2;        // 0 to 3
  std::uint8_t color_variant = 2;  // the theme colour role; 2 is gray
  std::uint8_t color = 26;         // an accent colour id; 26: none, the role's own
  ButtonVariant button_variant = ButtonVariant::Filled;
};

// Whether the button holds exactly one child and it is an Icon. Stops the
// program with "deref, backtrace=" when the children were taken.
bool is_button_child_icon(const ButtonState& state);

// The builders of an owner of a ButtonState; Self gives `ButtonState&
// state_mut()`. Each replaces one slot and returns the owner.
template <typename Self>
class ButtonLike {
 public:
  Self set_style(zuda::style::StyleRefinement style) && {
    state().style = std::move(style);
    return std::move(self());
  }
  Self set_hovered_style(zuda::style::StyleRefinement style) && {
    state().hovered_style = std::move(style);
    return std::move(self());
  }
  Self set_active_style(zuda::style::StyleRefinement style) && {
    state().active_style = std::move(style);
    return std::move(self());
  }
  Self set_focused_style(zuda::style::StyleRefinement style) && {
    state().focused_style = std::move(style);
    return std::move(self());
  }
  Self set_selected_style(zuda::style::StyleRefinement style) && {
    state().selected_style = std::move(style);
    return std::move(self());
  }
  Self set_disabled_style(zuda::style::StyleRefinement style) && {
    state().disabled_style = std::move(style);
    return std::move(self());
  }
  Self set_disabled_focused_style(zuda::style::StyleRefinement style) && {
    state().disabled_focused_style = std::move(style);
    return std::move(self());
  }
  // `f(StyleRefinement&)`; replaces an earlier callback.
  template <typename F>
  Self on_style(F&& f) && {
    state().on_style = std::make_shared<const std::function<void(zuda::style::StyleRefinement&)>>(std::forward<F>(f));
    return std::move(self());
  }
  // `f(StyleRefinement&)`, run on the hovered style; replaces an earlier one.
  template <typename F>
  Self on_hovered_style(F&& f) && {
    state().on_hovered_style =
        std::make_shared<const std::function<void(zuda::style::StyleRefinement&)>>(std::forward<F>(f));
    return std::move(self());
  }
  Self set_color_variant(std::uint8_t color_variant) && {
    state().color_variant = color_variant;
    return std::move(self());
  }
  Self set_button_variant(ButtonVariant button_variant) && {
    state().button_variant = button_variant;
    return std::move(self());
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  ButtonState& state() { return self().state_mut(); }
};

}  // namespace headless::button
