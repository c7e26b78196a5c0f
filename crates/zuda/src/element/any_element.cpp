/*
 * Forwards layout, prepaint and paint calls to the element object held in object_, passing the
 * caller's location along when fetching it. Prepaint adds two things: it reports focus that was
 * bound while it ran, and it can place the element at an absolute origin for the length of the
 * call.
 */
#include "zuda/element/any_element.h"

#include "zuda/element/window_seam.h"

namespace zuda::element {
namespace {

// Restores the element offset when the prepaint that set it returns.
struct AbsoluteOffset {
  AbsoluteOffset(window::Window& window, geometry::Point<geometry::Pixels> origin) : window(window) {
    window::push_absolute_element_offset(window, origin);
  }
  ~AbsoluteOffset() { window::pop_element_offset(window); }
  // A copy would pop the offset a second time, so copying is disabled.
  AbsoluteOffset(const AbsoluteOffset&) = delete;
  AbsoluteOffset& operator=(const AbsoluteOffset&) = delete;

  window::Window& window;
};

}  // namespace

layout::LayoutId AnyElement::request_layout(window::Window& window, app::App& app, xlog::Location caller) {
  return object_.get(caller).request_layout(window, app);
}

std::optional<focus::FocusHandle> AnyElement::prepaint(window::Window& window, app::App& app,
                                                       xlog::Location caller) {
  ElementObject& object = object_.get(caller);
  // Focus is reported only if this call caused it. If the next frame had none before and has one
  // afterwards, the element or something inside it bound it, and the caller gets the handle.
  const bool bound_before = window::next_frame_focus(window).has_value();
  object.prepaint(window, app);
  if (bound_before) return std::nullopt;
  const std::optional<focus::FocusId> bound = window::next_frame_focus(window);
  if (!bound) return std::nullopt;
  return app::focus_handle_for_id(app, *bound);
}

std::optional<focus::FocusHandle> AnyElement::prepaint_at(geometry::Point<geometry::Pixels> origin,
                                                          window::Window& window, app::App& app,
                                                          xlog::Location caller) {
  // The guard needs a name: an unnamed temporary would be destroyed at the end of this statement,
  // removing the offset before prepaint runs.
  const AbsoluteOffset offset(window, origin);
  return prepaint(window, app, caller);
}

void AnyElement::paint(window::Window& window, app::App& app, xlog::Location caller) {
  object_.get(caller).paint(window, app);
}

geometry::Size<geometry::Pixels> AnyElement::layout_as_root(geometry::Size<geometry::AvailableSpace> available_space,
                                                            window::Window& window, app::App& app,
                                                            xlog::Location caller) {
  return object_.get(caller).layout_as_root(available_space, window, app);
}

}  // namespace zuda::element
