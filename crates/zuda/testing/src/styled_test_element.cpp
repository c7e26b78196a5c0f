/*
 * A configurable element that lays out, prepaints and paints its children under its own style,
 * with optional hooks that let a test observe or act in the later phases. Its text style is
 * applied around the children in both layout and paint, so text is measured and drawn with the
 * same settings.
 */
#include "zuda/testing/styled_test_element.h"

#include <vector>

#include "zuda/window/window.h"

namespace zuda::testing {

element::LayoutRequest<element::NoState> StyledTestElement::request_layout(const element::UniqueElementId*,
                                                                           window::Window& window, app::App& app) {
  // Give the element a measure function or children, not both: this path never requests the
  // children's layout. The function is moved out, so it serves one layout request.
  if (measure_) return {window.request_measured_layout(style_, std::move(*measure_)), {}};
  std::vector<layout::LayoutId> children;
  children.reserve(children_.size());
  window.with_text_style(text_style(), [&] {
    for (element::AnyElement& child : children_) children.push_back(child.request_layout(window, app));
  });
  return {window.request_layout(style_, children, app), {}};
}

element::NoState StyledTestElement::prepaint(const element::UniqueElementId* id,
                                             const geometry::Bounds<geometry::Pixels>& bounds, element::NoState&,
                                             window::Window& window, app::App& app) {
  if (probe_) *probe_ = bounds;
  // The probe is already filled when the hook runs, and the children have not been prepainted yet.
  if (on_prepaint_) on_prepaint_(id, bounds, window, app);
  for (element::AnyElement& child : children_) (void)child.prepaint(window, app);
  return {};
}

void StyledTestElement::paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                              element::NoState&, element::NoState&, window::Window& window, app::App& app) {
  // Runs before the style and the children paint.
  if (on_paint_) on_paint_(id, bounds, window, app);
  style_.paint(bounds, window.paint_context(), [&] {
    window.with_text_style(text_style(), [&] {
      for (element::AnyElement& child : children_) child.paint(window, app);
    });
  });
}

std::optional<style::TextStyleRefinement> StyledTestElement::text_style() const {
  if (const style::TextStyleRefinement* text = style_.text_style()) return *text;
  return std::nullopt;
}

}  // namespace zuda::testing
