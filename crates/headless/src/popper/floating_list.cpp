/*
 * Builds the pieces of a floating list: a focusable panel with a limited height, an optional top
 * section made by a caller's builder, and a separator. Each piece lays the caller's style over
 * what it starts with, so a caller's setting wins over a default. The pieces do not depend on each
 * other and keep no state here.
 */
#include "headless/popper/floating_list.h"

#include <fmt/format.h>

#include "headless/popper/tab_trap.h"
#include "xstd/shared_string.h"
#include "zuda/element/element_id.h"

namespace headless::popper {

std::string debug_list_ix(std::optional<std::size_t> ix) { return ix ? fmt::format("{}", *ix) : "none"; }

zuda::components::Div list_panel(const zuda::style::StyleRefinement& style, const zuda::style::StyleCallback& on_style,
                                 const zuda::focus::FocusHandle& focus_handle, std::string_view key_context,
                                 std::string_view element_id, zuda::window::Window& window) {
  zuda::components::Div panel = zuda::components::div();
  zuda::style::StyleRefinement& own = panel.style();
  own.overflow.x = zuda::style::Overflow::Hidden;
  own.overflow.y = zuda::style::Overflow::Hidden;
  own.display = zuda::style::Display::Flex;
  own.flex_direction = zuda::style::FlexDirection::Column;
  // Three quarters of the viewport height: 600 px in a window 800 px high. With the overflow
  // hidden, taller content is clipped by this box.
  own.max_size.height = window.vh(0.75f);
  panel.interactivity().occlude_mouse();
  panel = std::move(panel).focusable(focus_handle).key_context(key_context);
  // The trap must get the same focus id the panel was just made focusable with, or Tab would cycle
  // through another scope.
  keep_tab_focus_inside(panel.interactivity(), focus_handle.focus_id());
  zuda::style::StyleRefinement frame_style = style;
  frame_style.on_style_(on_style);
  panel.style().refine_style_(frame_style);
  panel.interactivity().element_id = zuda::element::ElementId(xstd::SharedString(std::string(element_id)));
  return panel;
}

std::optional<zuda::components::Div> list_top_section(const std::shared_ptr<const TopSection>& build,
                                                      const std::optional<zuda::style::StyleRefinement>& style,
                                                      zuda::window::Window& window, zuda::app::App& app) {
  // Without a builder there is no section at all, and `style` is ignored.
  if (!build) return std::nullopt;
  zuda::components::Div section = (*build)(window, app);
  section.style().refine_style_option_(style);
  return section;
}

zuda::components::Div list_separator(const zuda::style::StyleRefinement& style) {
  zuda::components::Div separator = zuda::components::div();
  separator.style().refine_style_(style);
  return separator;
}

}  // namespace headless::popper
