#pragma once

// MenuItem: one clickable row of a menu, carrying its own interactivity,
// styles and callbacks. The menu (menu_content.h) renders a copy of each
// item at every frame with the item's position, the menu's highlighted
// index and the menu's look written into it.
//
//   menu_item().on_perform(rename).on_children(label).set_focused_style(accent)
//
// Rendering:
//   - with on_render, the item is whatever that callback returns, nothing
//     else (no base style, no children, no click);
//   - otherwise a box of `interactivity` in `style`; a disabled item stops
//     there; an enabled one takes `focused_style` while it is the menu's
//     highlight and one click listener that runs on_perform, then on_click;
//   - then the children on_children makes.
// Inside a menu on_click is the menu's own (it closes the menu), so an
// item's command belongs in on_perform.
//
// The state lives in a slot that rendering empties: rendering the item
// again stops the program with "take, backtrace=", reaching its state
// afterwards with "deref, backtrace=" or "deref mut, backtrace=".

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/absolute_length.h"
#include "headless/popper/list_item_like.h"
#include "xstd/default_option.h"
#include "zuda/components/interactive.h"
#include "zuda/components/interactivity.h"
#include "zuda/element/any_element.h"
#include "zuda/element/state_component.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace headless::select {
struct SelectSize;
struct SelectVariant;
}  // namespace headless::select

namespace headless::menu {

// The size variant, 0..2.
struct MenuSize {
  std::uint8_t value = 1;

  // The select's size of the same number.
  static MenuSize from(select::SelectSize size);
  friend bool operator==(MenuSize, MenuSize) = default;
};

// The colour scheme variant.
struct MenuVariant {
  std::uint8_t value = 0;

  // The select's default variant 1 is the menu's 0; every other value is 1.
  static MenuVariant from(select::SelectVariant variant);
  friend bool operator==(MenuVariant, MenuVariant) = default;
};

struct MenuItemState;

// `f(Window&, App&)`.
using MenuItemCallback = std::shared_ptr<const std::function<void(zuda::window::Window&, zuda::app::App&)>>;
using MenuItemRender = std::shared_ptr<
    const std::function<zuda::element::AnyElement(const MenuItemState&, zuda::window::Window&, zuda::app::App&)>>;
using MenuItemChildren = std::shared_ptr<const std::function<std::vector<zuda::element::AnyElement>(
    const MenuItemState&, zuda::window::Window&, zuda::app::App&)>>;

struct MenuItemState {
  zuda::components::Interactivity interactivity;
  std::optional<std::size_t> focused_ix;  // the menu's highlight, written by the menu
  zuda::style::StyleRefinement style;
  zuda::style::StyleRefinement focused_style;
  std::optional<geometry::AbsoluteLength> radius;  // the skin's choice; none: the theme's
  std::size_t ix = 0;                              // the position in the menu, written by the menu
  MenuItemRender on_render;
  MenuItemChildren on_children;
  MenuItemCallback on_click;
  MenuItemCallback on_perform;
  MenuVariant variant;
  bool disabled = false;
  MenuSize size;
  std::optional<bool> spacing_override;
  std::uint8_t color_variant = 2;
  std::uint8_t color = 26;  // 26: none

  bool is_focused() const { return focused_ix == ix; }
};

// The builders of everything that holds a menu item's state: a list row's
// (popper/list_item_like.h) and its children and render; Self gives
// `state()` and `state_mut()`.
template <typename Self>
class MenuItemLike : public popper::ListItemLike<Self> {
 public:
  template <typename F>  // `children(const MenuItemState&, Window&, App&)` -> std::vector<AnyElement>
  Self on_children(F children) && {
    this->self().state_mut().on_children = std::make_shared<const std::function<std::vector<zuda::element::AnyElement>(
        const MenuItemState&, zuda::window::Window&, zuda::app::App&)>>(std::move(children));
    return std::move(this->self());
  }
  template <typename F>  // `render(const MenuItemState&, Window&, App&)` -> anything that is an element
  Self on_render(F render) && {
    this->self().state_mut().on_render = std::make_shared<const std::function<zuda::element::AnyElement(
        const MenuItemState&, zuda::window::Window&, zuda::app::App&)>>(
        [render = std::move(render)](const MenuItemState& state, zuda::window::Window& window, zuda::app::App& app) {
          return zuda::element::into_any_element(render(state, window, app));
        });
    return std::move(this->self());
  }
};

// What every menu item component (this one, a skin's, the kit's) holds and
// offers: its state and the builders. Self adds its render, which takes the
// state out (take_state).
template <typename Self>
class MenuItemComponent : public zuda::element::StateComponent<Self>,
                          public zuda::components::Interactive<Self>,
                          public MenuItemLike<Self> {
 public:
  MenuItemComponent() = default;
  explicit MenuItemComponent(MenuItemState state) : state_(std::move(state)) {}

  const MenuItemState& state() const { return *state_; }
  MenuItemState& state_mut() { return *state_; }
  zuda::components::Interactivity& interactivity() { return state_->interactivity; }

 protected:
  MenuItemState take_state() { return state_.take(); }

 private:
  xstd::DefaultOption<MenuItemState> state_;
};

class MenuItem : public MenuItemComponent<MenuItem> {
 public:
  MenuItem() = default;
  static MenuItem new_from_state(MenuItemState state) { return MenuItem(std::move(state)); }

  // Takes the state out (see above).
  zuda::element::AnyElement render(zuda::window::Window& window, zuda::app::App& app);

 private:
  explicit MenuItem(MenuItemState state) : MenuItemComponent(std::move(state)) {}
};

inline MenuItem menu_item() { return MenuItem(); }

// ---- For the skins ------------------------------------------------------------

// A row of the size's height and horizontal padding, its content centred
// vertically and packed to the start, with the given corner radius.
zuda::style::StyleRefinement refine_menu_item_geometry(zuda::style::StyleRefinement style, MenuSize size,
                                                       const std::array<geometry::AbsoluteLength, 3>& padding_x,
                                                       const std::array<geometry::AbsoluteLength, 3>& heights,
                                                       geometry::AbsoluteLength radius);

// The size's font size and line height on the style's text.
zuda::style::StyleRefinement refine_menu_item_typography(zuda::style::StyleRefinement style, MenuSize size,
                                                         const std::array<geometry::AbsoluteLength, 3>& font_sizes,
                                                         const std::array<geometry::AbsoluteLength, 3>& line_heights);

// A skin's geometry and typography of an item: operations of a skin type S
// over the item's state.
template <typename S, typename Theme>
concept MenuItemGeometry = requires(const S& skin, zuda::style::StyleRefinement style, const MenuItemState& state,
                                    const Theme& theme) {
  { skin.refine_menu_item_geometry(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename S, typename Theme>
concept MenuItemTypography = requires(const S& skin, zuda::style::StyleRefinement style, const MenuItemState& state,
                                      const Theme& theme) {
  { skin.refine_menu_item_typography(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

}  // namespace headless::menu
