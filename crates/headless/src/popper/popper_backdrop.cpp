/*
 * Draws the layer behind a popper's content: a box over the whole viewport that keeps the mouse
 * from what lies beneath, can fade, and turns a click into a dismiss event for the content entity.
 * popper_backdrop creates it and wires the click. Its render sends the box through the hook in the
 * app's global PopperElements, then sizes, animates and anchors the result. The hook lives in a
 * shared cell, so an application can change how backdrops look in one place.
 */
#include "headless/popper/popper_backdrop.h"

#include <utility>

#include "xlog/xlog.h"
#include "zuda/animation/animable_element.h"
#include "zuda/animation/animation.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/anchored.h"
#include "zuda/event/dismiss.h"
#include "zuda/mouse/click_event.h"

namespace headless::popper {

namespace {
constexpr std::uint64_t kFadeMillis = 150;
}

// No flag means no fade, and the caller leaves the opacity alone. At progress 0.25 the result is
// 0.25 for false (fading in) and 0.75 for true (fading out).
std::optional<float> popper_backdrop_opacity(std::optional<bool> fading, float progress) {
  if (!fading) return std::nullopt;
  return *fading ? 1.0f - progress : progress;
}

zuda::element::AnyElement PopperBackdrop::render(zuda::window::Window& window, zuda::app::App& app) {
  const PopperElements& elements = app.global<PopperElements>();
  zuda::components::Div box =
      elements.popper_backdrop_element(zuda::components::div_from_interactivity(interactivity_.take()), window, app);
  // Done after the hook, so that a box the hook restyled or replaced still blocks the mouse and
  // covers the viewport.
  box.interactivity().occlude_mouse();
  box.style().size.height = window.vh(1.0f);
  box.style().size.width = window.vw(1.0f);

  // A local copy, so that the animation callback does not depend on this backdrop still existing
  // when it runs.
  const std::optional<bool> fading = fading_;
  // Fading out has index 1 and so an animation of its own that starts from zero. Fading in and no
  // fading share index 0.
  auto faded = zuda::animation::AnimableElement<zuda::components::Div>(
                   std::move(box), zuda::element::ElementId("PopperBackdrop", fading.value_or(false) ? 1u : 0u),
                   zuda::animation::Animation().set_duration_millis(kFadeMillis))
                   .on_animate([fading](zuda::components::Div box, zuda::window::Window&, zuda::app::App&,
                                        float progress) {
                     const std::optional<float> opacity = popper_backdrop_opacity(fading, progress);
                     if (!opacity) return box;
                     XLOG_DEBUG_T(kLogTarget, "opacity={}", *opacity);
                     box.style().opacity = *opacity;
                     return box;
                   });
  return zuda::element::into_any_element(zuda::components::anchored()
                                             .position({geometry::px(0), geometry::px(0)})
                                             .snap_to_window()
                                             .child(std::move(faded)));
}

PopperBackdrop popper_backdrop(zuda::entity::EntityId content) {
  PopperBackdrop backdrop;
  zuda::components::Interactivity& interactivity = backdrop.interactivity();
  interactivity.element_id = zuda::element::ElementId("PopperBackdrop");
  // The click only reports the wish to dismiss. Removing the content is left to whoever handles
  // the event.
  interactivity.on_click([content](const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::app::App& app) {
    XLOG_DEBUG_T(PopperBackdrop::kLogTarget, "on click");
    app.notify_entity_event(content, zuda::event::DismissEvent{});
  });
  return backdrop;
}

// The first hook returns the box as it came, so backdrops can be rendered before an application
// sets its own.
PopperElements::PopperElements()
    : state_(zuda::util::make_shared_cell<State>(State{std::make_shared<Hook>(
          [](zuda::components::Div box, zuda::window::Window&, zuda::app::App&) { return box; })})) {}

PopperElements& PopperElements::on_popper_backdrop_element_(Hook hook) {
  // Replaces the previous hook; the two are not chained.
  state_->borrow_mut()->popper_backdrop_element = std::make_shared<Hook>(std::move(hook));
  return *this;
}

zuda::components::Div PopperElements::popper_backdrop_element(zuda::components::Div box, zuda::window::Window& window,
                                                              zuda::app::App& app) const {
  // The pointer is copied out so that the borrow ends before the call and the hook stays alive
  // during it. A hook may therefore set a new hook while it runs.
  const std::shared_ptr<Hook> hook = state_->borrow()->popper_backdrop_element;
  return (*hook)(std::move(box), window, app);
}

}  // namespace headless::popper
