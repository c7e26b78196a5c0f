#pragma once

// The state of a rich text component and the skin's part of it.
//
// A rich text shows one Markdown document (its source and its markups,
// markdown.h) and lets the user select, follow links and copy. It decides
// nothing about looks: a skin gives it a component type C (a box, a list, a
// table part, a code block: anything a hook returns) and hooks that make
// those components from the document's tags, or text styles from its inline
// spans. The walk (rich_text_component_builder.h) calls them in every layout
// pass; the element (rich_text.h) draws the result.
//
// Who holds what: the application makes a RichTextState and the skin a
// RichTextStateComponent<C>, each in a SharedCell; the RichText<C> entity
// holds both, and the application's wrapper keeps its own share of the state
// (RichTextLike). Hooks may be replaced at any time; the next frame uses
// them. A hook that is not set is no error: the walk skips what it would
// have made.
//
// Contents
//   RichTextState              the document, the selection and what the mouse did
//   RichTextStateComponent<C>  the root factory and the twenty renderer hooks
//   RichTextComponentLike      what the skin's component type C must offer
//   RichTextLike<Self>         the root style, for everything that holds a state
//   RichTextLikeComponent<Self, C>   the hook builders

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "headless/rich_text/rich_text_blocks.h"
#include "headless/rich_text/rich_text_layout.h"
#include "headless/rich_text/rich_text_markup.h"
#include "headless/rich_text/rich_text_tags.h"
#include "xstd/shared_string.h"
#include "xsystem/xtext/heading_level.h"
#include "xsystem/xtext/text_selection.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/element/any_element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/span_builder.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/style.h"
#include "zuda/style/text_style.h"
#include "zuda/util/shared_cell.h"

namespace zuda::app {
class App;
}
namespace zuda::window {
class Window;
}

namespace headless::rich_text {

// ---- RichTextState ----------------------------------------------------------------

// The document and its interaction, in rich-text offsets (rich_text_ix.h).
//
// Selection states: none; pending (a press inside made it and the button is
// down); set (released). With `is_selectable`, a press inside replaces the
// selection and makes it pending, a double press selects the word, a triple
// one the line; moves while pending move its head and scroll it into view; a
// release anywhere ends pending, and the selected text, if any, becomes the
// primary selection; a press outside the element clears it.
// Links and the pointing hand work whatever `is_selectable` says: a press
// on a link records it, and a release over the same link opens it through
// the platform, whose link check refuses anything but http, https and
// mailto. Replacing the document keeps the selection; the next prepaint
// places its ends on the new layout.
//
// The mouse and copy operations below are what the element's listeners run;
// those that return a bool return whether the entity must be notified.
struct RichTextState {
  xstd::SharedString text;  // the Markdown: the markups' tag text
  xsystem::xtext::TextSelection text_selection;
  std::optional<std::size_t> autoscroll_utf8_ix;  // scrolled into view at the next prepaint
  std::optional<zuda::element::SpanLink> mouse_down_span_link;  // the link of the last press on one
  zuda::focus::FocusHandle focus_handle;  // the copy actions reach the element while it is focused
  SharedRichTextMarkups rich_text_markups;
  std::optional<zuda::style::StyleCallback> root_style;  // refines the root component's style
  bool is_selectable = false;  // mouse selection on; the application's wrapper sets it
  // What the element keeps of a long document's blocks from frame to frame.
  std::shared_ptr<RichTextBlocks> blocks = std::make_shared<RichTextBlocks>();

  RichTextState(xstd::SharedString text, SharedRichTextMarkups markups, zuda::app::App& app);

  static zuda::util::SharedCell<RichTextState> new_(xstd::SharedString text, SharedRichTextMarkups markups,
                                                    zuda::app::App& app);

  // ---- Frame steps of the element ----
  // Prepaint: the selection learns the element's bounds, and its ends move
  // to where `layout` now shows their offsets.
  void place_text_selection_(geometry::Bounds<geometry::Pixels> bounds, const RichTextLayout& layout);
  // Prepaint: takes `autoscroll_utf8_ix` and asks the window to reveal its
  // caret widened by 1 px on each side and 3 line heights above and below.
  void autoscroll(const RichTextLayout& layout, zuda::window::Window& window);
  // Paint: whether the pointer is over a link and no drag is running.
  bool is_link_hovered(const zuda::hitbox::Hitbox& hitbox, const RichTextLayout& layout,
                       const zuda::window::Window& window) const;

  // ---- Mouse (both phases of every event) ----
  bool on_mouse_down(const zuda::mouse::MouseDownEvent& event, zuda::dispatch::DispatchPhase phase,
                     const zuda::hitbox::Hitbox& hitbox, const RichTextLayout& layout, zuda::window::Window& window);
  bool on_mouse_move(const zuda::mouse::MouseMoveEvent& event, zuda::dispatch::DispatchPhase phase,
                     const zuda::hitbox::Hitbox& hitbox, bool is_link_hovered, const RichTextLayout& layout,
                     const zuda::window::Window& window);
  bool on_mouse_up(const zuda::mouse::MouseUpEvent& event, zuda::dispatch::DispatchPhase phase,
                   const RichTextLayout& layout, zuda::app::App& app);

  // ---- Copy: nothing without a selection or with a bare caret ----
  // The selection's Markdown source, markup included.
  void copy(const RichTextLayout& layout, zuda::app::App& app) const;
  // The text the selection shows.
  void copy_rich_text(const RichTextLayout& layout, zuda::app::App& app) const;

 private:
  xsystem::xtext::TextSelectionIx selection_ix(std::size_t rich_text_utf8_ix, const RichTextLayout& layout) const;
};

// ---- RichTextStateComponent -----------------------------------------------------------

template <typename Signature>
using RichTextHook = std::shared_ptr<const std::function<Signature>>;

// The skin's factory of root components and its renderer hooks, one slot
// each. Block hooks make a component; span hooks a text style that refines
// the one around it; the task marker hook marks the item that the open list
// component `list` is building (its box). Tags are lent for the call; code
// is a slice of the source.
template <typename C>
struct RichTextStateComponent {
  using App = zuda::app::App;
  using TextStyle = zuda::style::TextStyleRefinement;

  RichTextHook<C(App&)> component_factory;

  RichTextHook<C(xsystem::xtext::HeadingLevel, App&)> render_heading;
  RichTextHook<C(App&)> render_paragraph;
  RichTextHook<C(App&)> render_blockquote;
  RichTextHook<C(std::string_view code, const CodeBlockTag&, App&)> render_code_block;
  RichTextHook<C(ListTag, App&)> render_list;
  RichTextHook<C(App&)> render_list_item;
  RichTextHook<C(const TableTag&, App&)> render_table;
  RichTextHook<C(App&)> render_table_head;
  RichTextHook<C(const TableRowTag&, const TableTag&, App&)> render_table_row;
  RichTextHook<C(const TableCellTag&, const TableTag&, App&)> render_table_cell;
  RichTextHook<C(const DivTag&, App&)> render_div;
  RichTextHook<C(const ImageTag&, App&)> render_image;
  RichTextHook<C(const EmbedTag&, App&)> render_embed;  // a leaf: nothing goes inside
  RichTextHook<C(App&)> render_rule;                     // a thematic break; a leaf
  RichTextHook<void(C& list, bool checked, App&)> render_task_list_marker;
  RichTextHook<TextStyle(std::string_view code, App&)> render_code;
  RichTextHook<TextStyle(App&)> render_emphasis;
  RichTextHook<TextStyle(App&)> render_strong;
  RichTextHook<TextStyle(App&)> render_strikethrough;
  RichTextHook<TextStyle(App&)> render_link;

  // Every hook slot empty.
  template <typename Factory>
  static zuda::util::SharedCell<RichTextStateComponent> new_(Factory&& factory) {
    RichTextStateComponent component;
    component.component_factory =
        std::make_shared<const std::function<C(App&)>>(std::forward<Factory>(factory));
    return zuda::util::make_shared_cell<RichTextStateComponent>(std::move(component));
  }
};

// What a skin's component type offers: it holds children (Parental), becomes
// an element, and takes the root style callback (which a component with a
// box style runs on it, and others ignore). The walk gives the callback to
// the root component only.
template <typename C>
concept RichTextComponentLike =
    std::move_constructible<C> &&
    requires(C component, std::optional<zuda::style::StyleCallback> root_style,
             std::span<zuda::element::AnyElement> children) {
      { std::move(component).on_style(root_style) } -> std::same_as<C>;
      component.extend(children);
      { zuda::element::into_any_element(std::move(component)) } -> std::same_as<zuda::element::AnyElement>;
    };

// ---- Traits of the holders ------------------------------------------------------------

// Everything that holds a rich text state (the entity and the application's
// wrapper); Self gives `state_ref_mut()`, a mutable borrow of the state.
template <typename Self>
class RichTextLike {
 public:
  // Refines the root component's style in every frame from now on.
  Self& on_root_style_(zuda::style::StyleCallback callback) {
    static_cast<Self&>(*this).state_ref_mut()->root_style = std::move(callback);
    return static_cast<Self&>(*this);
  }
};

// The hook builders of everything that holds a state component; Self gives
// `state_component()`, the shared cell. Each stores its callback in its slot
// of the shared cell, so every holder of the entity sees it; setting one
// from inside a hook while a walk borrows the cell stops the program.
template <typename Self, typename C>
class RichTextLikeComponent {
 public:
  using App = zuda::app::App;
  using TextStyle = zuda::style::TextStyleRefinement;
  using Component = RichTextStateComponent<C>;

  template <typename F>
  Self on_render_heading(F&& f) && { return set(&Component::render_heading, std::forward<F>(f)); }
  template <typename F>
  Self on_render_paragraph(F&& f) && { return set(&Component::render_paragraph, std::forward<F>(f)); }
  template <typename F>
  Self on_render_blockquote(F&& f) && { return set(&Component::render_blockquote, std::forward<F>(f)); }
  template <typename F>
  Self on_render_code_block(F&& f) && { return set(&Component::render_code_block, std::forward<F>(f)); }
  template <typename F>
  Self on_render_list(F&& f) && { return set(&Component::render_list, std::forward<F>(f)); }
  template <typename F>
  Self on_render_list_item(F&& f) && { return set(&Component::render_list_item, std::forward<F>(f)); }
  template <typename F>
  Self on_render_table(F&& f) && { return set(&Component::render_table, std::forward<F>(f)); }
  template <typename F>
  Self on_render_table_head(F&& f) && { return set(&Component::render_table_head, std::forward<F>(f)); }
  template <typename F>
  Self on_render_table_row(F&& f) && { return set(&Component::render_table_row, std::forward<F>(f)); }
  template <typename F>
  Self on_render_table_cell(F&& f) && { return set(&Component::render_table_cell, std::forward<F>(f)); }
  template <typename F>
  Self on_render_div(F&& f) && { return set(&Component::render_div, std::forward<F>(f)); }
  template <typename F>
  Self on_render_image(F&& f) && { return set(&Component::render_image, std::forward<F>(f)); }
  template <typename F>
  Self on_render_rule(F&& f) && { return set(&Component::render_rule, std::forward<F>(f)); }
  template <typename F>
  Self on_render_code(F&& f) && { return set(&Component::render_code, std::forward<F>(f)); }
  template <typename F>
  Self on_render_emphasis(F&& f) && { return set(&Component::render_emphasis, std::forward<F>(f)); }
  template <typename F>
  Self on_render_strong(F&& f) && { return set(&Component::render_strong, std::forward<F>(f)); }
  template <typename F>
  Self on_render_strikethrough(F&& f) && { return set(&Component::render_strikethrough, std::forward<F>(f)); }
  template <typename F>
  Self on_render_link(F&& f) && { return set(&Component::render_link, std::forward<F>(f)); }

  // In place: the application's wrapper replaces the image hook and adds
  // the embed and task marker hooks on an entity the skin made.
  template <typename F>
  Self& on_render_image_(F&& f) { return set_(&Component::render_image, std::forward<F>(f)); }
  template <typename F>
  Self& on_render_embed_(F&& f) { return set_(&Component::render_embed, std::forward<F>(f)); }
  template <typename F>
  Self& on_render_task_list_marker_(F&& f) { return set_(&Component::render_task_list_marker, std::forward<F>(f)); }

 private:
  template <typename Signature, typename F>
  Self& set_(RichTextHook<Signature> Component::*slot, F&& f) {
    Self& self = static_cast<Self&>(*this);
    auto component = self.state_component()->borrow_mut();
    (*component).*slot = std::make_shared<const std::function<Signature>>(std::forward<F>(f));
    return self;
  }
  template <typename Signature, typename F>
  Self set(RichTextHook<Signature> Component::*slot, F&& f) {
    return std::move(set_(slot, std::forward<F>(f)));
  }
};

}  // namespace headless::rich_text
