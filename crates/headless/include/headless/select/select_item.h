#pragma once

// SelectItem: one row of a select list, carrying its own interactivity,
// styles and callbacks. The list (select_content.h) renders a copy of each
// item at every frame with the item's position, the list's highlighted and
// chosen positions and the list's look written into it, and its own
// choosing callback as the item's on_click.
//
//   SelectItem().on_perform(remember).on_children(label).set_focused_style(accent)
//
// Rendering: a box of `interactivity` in `style`; then
//   - disabled: `disabled_style` over it, and no click listener;
//   - enabled: `focused_style` while the item is the list's highlight, then
//     `selected_style` while it is the list's choice (the choice wins where
//     both set a property), and one click listener that runs on_perform,
//     then on_click;
// then the children on_children makes. Inside a list a click on an
// enabled item therefore runs its command, then chooses it.
//
// Copies share the callbacks. The state lives in a slot that rendering
// empties: rendering the item again, or reaching its state afterwards,
// stops the program with "deref, backtrace=" or "deref mut, backtrace=".

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geometry/absolute_length.h"
#include "headless/popper/list_item_like.h"
#include "headless/menu/menu_item.h"
#include "xstd/default_option.h"
#include "zuda/components/div.h"
#include "zuda/components/interactive.h"
#include "zuda/components/interactivity.h"
#include "zuda/element/any_element.h"
#include "zuda/element/state_component.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace headless::select {

// The size variant, 0..2.
struct SelectSize {
  std::uint8_t value = 1;
  friend bool operator==(SelectSize, SelectSize) = default;
};

// The colour scheme variant.
struct SelectVariant {
  std::uint8_t value = 1;
  friend bool operator==(SelectVariant, SelectVariant) = default;
};

// `f(Window&, App&)`.
using SelectItemCallback = std::shared_ptr<const std::function<void(zuda::window::Window&, zuda::app::App&)>>;
using SelectItemChildren =
    std::shared_ptr<const std::function<std::vector<zuda::element::AnyElement>(zuda::window::Window&, zuda::app::App&)>>;

struct SelectItemState {
  zuda::components::Interactivity interactivity;
  std::optional<std::size_t> selected_ix;  // the list's choice, written by the list
  std::optional<std::size_t> focused_ix;   // the list's highlight, written by the list
  zuda::style::StyleRefinement style;
  std::optional<zuda::style::StyleRefinement> selected_style;
  std::optional<zuda::style::StyleRefinement> disabled_style;
  std::optional<zuda::style::StyleRefinement> focused_style;
  std::optional<geometry::AbsoluteLength> radius;  // the skin's choice; none: the theme's
  std::size_t ix = 0;                              // the position in the list, written by the list
  SelectItemChildren on_children;
  SelectItemCallback on_click;
  SelectItemCallback on_perform;
  bool disabled = false;
  SelectSize size;
  std::optional<bool> spacing_override;
  SelectVariant variant;
  std::uint8_t color_variant = 2;
  std::uint8_t color = 26;  // 26: none

  bool is_focused() const { return focused_ix == ix; }
  bool is_selected() const { return selected_ix == ix; }
};

// The builders of everything that holds a select item's state: a list row's
// (popper/list_item_like.h), its children and its disabled look; Self gives
// `state()` and `state_mut()`.
template <typename Self>
class SelectItemLike : public popper::ListItemLike<Self> {
 public:
  template <typename F>  // `children(Window&, App&)` -> std::vector<AnyElement>
  Self on_children(F children) && {
    this->self().state_mut().on_children = std::make_shared<
        const std::function<std::vector<zuda::element::AnyElement>(zuda::window::Window&, zuda::app::App&)>>(
        std::move(children));
    return std::move(this->self());
  }
  Self set_disabled_style(zuda::style::StyleRefinement style) && {
    this->self().state_mut().disabled_style = std::move(style);
    return std::move(this->self());
  }
};

class SelectItem : public zuda::element::StateComponent<SelectItem>,
                   public zuda::components::Interactive<SelectItem>,
                   public SelectItemLike<SelectItem> {
 public:
  SelectItem() = default;
  explicit SelectItem(SelectItemState state) : state_(std::move(state)) {}

  const SelectItemState& state() const { return *state_; }
  SelectItemState& state_mut() { return *state_; }
  zuda::components::Interactivity& interactivity() { return state_->interactivity; }

  // Takes the state out (see above).
  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app);

 private:
  xstd::DefaultOption<SelectItemState> state_;
};

inline SelectItem select_item_from_state(SelectItemState state) { return SelectItem(std::move(state)); }

// ---- For the skins ------------------------------------------------------------

// The menu item's row (its height from `heights`) with no left padding and
// a right padding of s[3], s[4] or s[5] for sizes 0, 1 and 2: the check
// slot, drawn at the row's start, takes the left side. `spacing` is the
// skin's scale s[0]..s[8].
zuda::style::StyleRefinement refine_select_item_geometry(zuda::style::StyleRefinement style, SelectSize size,
                                                         const std::array<geometry::AbsoluteLength, 3>& heights,
                                                         std::span<const geometry::AbsoluteLength> spacing,
                                                         geometry::AbsoluteLength radius);

// The slot of the chosen item's mark: a row s[3] square for size 0 and s[4]
// for the others, holding `icon` only when `selected`, so rows line up
// whether they show the mark or not.
zuda::components::Div render_selected_icon(zuda::element::AnyElement icon, SelectSize size, bool selected,
                                           std::span<const geometry::AbsoluteLength> spacing);

// A skin's geometry and typography of an item: operations of a skin type S
// over the item's state.
template <typename S, typename Theme>
concept SelectItemGeometry = requires(const S& skin, zuda::style::StyleRefinement style, const SelectItemState& state,
                                      const Theme& theme) {
  { skin.refine_select_item_geometry(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename S, typename Theme>
concept SelectItemTypography = requires(const S& skin, zuda::style::StyleRefinement style,
                                        const SelectItemState& state, const Theme& theme) {
  { skin.refine_select_item_typography(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

}  // namespace headless::select
