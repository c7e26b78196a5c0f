#include "headless/popper/modal_panel.h"

#include <optional>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/element/element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/hitbox/hitbox.h"

namespace headless::popper {

namespace {

// Its child as it is, prepainted without hit testing; when `covers`, one
// hitbox of its own over it keeps the pointer from what lies below.
class WithoutPointerInput {
 public:
  using RequestLayoutState = zuda::element::NoState;
  using PrepaintState = zuda::element::NoState;

  WithoutPointerInput(zuda::element::AnyElement child, bool covers) : child_(std::move(child)), covers_(covers) {}

  std::optional<zuda::element::ElementId> element_id() const { return std::nullopt; }
  zuda::element::LayoutRequest<zuda::element::NoState> request_layout(const zuda::element::UniqueElementId*,
                                                                      zuda::window::Window& window,
                                                                      zuda::app::App& app) {
    return {child_.request_layout(window, app), {}};
  }
  zuda::element::NoState prepaint(const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>& bounds,
                                  zuda::element::NoState&, zuda::window::Window& window, zuda::app::App& app) {
    window.without_hit_testing([&] { (void)child_.prepaint(window, app); });
    if (covers_) (void)window.insert_hitbox(bounds, zuda::hitbox::HitboxBehavior::BlockMouse);
    return {};
  }
  void paint(const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, zuda::element::NoState&,
             zuda::element::NoState&, zuda::window::Window& window, zuda::app::App& app) {
    child_.paint(window, app);
  }

 private:
  zuda::element::AnyElement child_;
  bool covers_;
};

}  // namespace

ModalElements modal_elements(PopperBackdrop backdrop, zuda::element::AnyElement panel, bool dismissed,
                             const zuda::focus::FocusHandle& focus, zuda::window::Window& window, zuda::app::App& app) {
  if (!dismissed) return {zuda::element::into_any_element(std::move(backdrop)), std::move(panel)};
  // Before this frame's prepaint, so that no key of it reaches the panel.
  if (focus.focus_id().contains_focused(window, app)) window.blur();
  return {zuda::element::into_any_element(
              WithoutPointerInput(zuda::element::into_any_element(std::move(backdrop)), /*covers=*/false)),
          zuda::element::into_any_element(WithoutPointerInput(std::move(panel), /*covers=*/true))};
}

PopperBackdrop modal_backdrop(zuda::entity::EntityId content, bool dismissed) {
  return popper_backdrop(content).bg(color::Hsla{0.0f, 0.0f, 0.0f, 0.3f}).set_fading(dismissed);
}

void complete_modal_exit(bool dismissed, bool& emitted, zuda::entity::EntityId content, std::string_view log_target,
                         std::string_view message, zuda::window::Window& window, zuda::app::App& app) {
  if (!dismissed || emitted) return;
  emitted = true;
  XLOG_DEBUG_T(log_target, "{}", message);
  app.notify_entity_event(content, zuda::event::DismissCompletedEvent{});
  window.request_animation_frame();
}

}  // namespace headless::popper
