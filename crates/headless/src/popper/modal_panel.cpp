/*
 * Gives modal panels their shared behaviour from opening to dismissal: input, animation, backdrop
 * and the completion notice. The `dismissed` flag steers all of it. While it is false the panel
 * passes through unchanged and a completion is ignored; once it is true the panel loses focus and
 * hit testing, the animation runs again under a new id, and complete_modal_exit tells the content
 * entity when the exit is over. The caller keeps both that flag and the `emitted` mark.
 */
#include "headless/popper/modal_panel.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "xstd/shared_string.h"
#include "zuda/animation/animable_element.h"
#include "zuda/animation/animation.h"
#include "zuda/element/element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/unique_element_id.h"

namespace headless::popper {

namespace {

constexpr std::uint64_t kAnimationMillis = 150;

// Its child as it is, prepainted without hit testing.
class WithoutPointerInput {
 public:
  using RequestLayoutState = zuda::element::NoState;
  using PrepaintState = zuda::element::NoState;

  explicit WithoutPointerInput(zuda::element::AnyElement child) : child_(std::move(child)) {}

  std::optional<zuda::element::ElementId> element_id() const { return std::nullopt; }
  zuda::element::LayoutRequest<zuda::element::NoState> request_layout(const zuda::element::UniqueElementId*,
                                                                      zuda::window::Window& window,
                                                                      zuda::app::App& app) {
    return {child_.request_layout(window, app), {}};
  }
  zuda::element::NoState prepaint(const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                                  zuda::element::NoState&, zuda::window::Window& window, zuda::app::App& app) {
    // Only the prepaint runs without hit testing. Layout and paint go on as usual, so the panel
    // stays visible during its exit while the pointer no longer finds it.
    window.without_hit_testing([&] { (void)child_.prepaint(window, app); });
    return {};
  }
  void paint(const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, zuda::element::NoState&,
             zuda::element::NoState&, zuda::window::Window& window, zuda::app::App& app) {
    child_.paint(window, app);
  }

 private:
  zuda::element::AnyElement child_;
};

}  // namespace

zuda::element::AnyElement modal_panel_input(zuda::element::AnyElement panel, bool dismissed,
                                            const zuda::focus::FocusHandle& focus, zuda::window::Window& window,
                                            zuda::app::App& app) {
  if (!dismissed) return panel;
  // Before this frame's prepaint, so that no key of it reaches the panel.
  if (focus.focus_id().contains_focused(window, app)) window.blur();
  return zuda::element::into_any_element(WithoutPointerInput(std::move(panel)));
}

ModalPanelState::ModalPanelState(zuda::app::App& app)
    : focus_handle(app.new_focus_handle()), popper_anchor(zuda::util::make_shared_cell<PopperAnchor>()) {}

zuda::element::AnyElement animate_modal_panel(
    zuda::components::Div panel, std::string_view animation_id, bool dismissed,
    std::function<void(zuda::style::StyleRefinement&, float)> frame,
    std::function<void(zuda::window::Window&, zuda::app::App&)> completed) {
  // A new id for each phase, so that the exit starts from its beginning.
  zuda::element::ElementId id(xstd::SharedString::from_static(animation_id), dismissed ? 1u : 0u);
  return zuda::element::into_any_element(
      zuda::animation::AnimableElement<zuda::components::Div>(
          std::move(panel), std::move(id), zuda::animation::Animation().set_duration_millis(kAnimationMillis))
          .on_animate([frame = std::move(frame)](zuda::components::Div panel, zuda::window::Window&, zuda::app::App&,
                                                 float p) {
            // `frame` gets just the style and the progress, so it has to know by itself whether it
            // draws the entrance or the exit.
            frame(panel.style(), p);
            return panel;
          })
          .on_complete([completed = std::move(completed)](zuda::components::Div&, zuda::window::Window& window,
                                                          zuda::app::App& app) { completed(window, app); }));
}

PopperBackdrop modal_backdrop(zuda::entity::EntityId content, bool dismissed) {
  // Black at 30 percent opacity. `dismissed` is passed on as the fading flag: false fades the
  // backdrop in, true fades it out.
  return popper_backdrop(content).bg(color::Hsla{0.0f, 0.0f, 0.0f, 0.3f}).set_fading(dismissed);
}

void complete_modal_exit(bool dismissed, bool& emitted, zuda::entity::EntityId content, std::string_view log_target,
                         std::string_view message, zuda::window::Window& window, zuda::app::App& app) {
  // The end of an entrance is no exit, so `dismissed` filters it out; `emitted` keeps a second
  // call from sending the notice twice.
  if (!dismissed || emitted) return;
  // Marked before the notification, so that a handler leading back here finds the mark already
  // set.
  emitted = true;
  XLOG_DEBUG_T(log_target, "{}", message);
  app.notify_entity_event(content, zuda::event::DismissCompletedEvent{});
  // Asks for another frame, so that what the notice changes is drawn even if nothing else redraws
  // the window.
  window.request_animation_frame();
}

}  // namespace headless::popper
