/*
 * Shows one toast and animates it in and out. Each render turns the shared ToastState into a flex
 * row of icon, message and close button, hands it to the optional on_render hook and wraps it in
 * an animation. A DismissEvent, such as the close button emits, sets dismissing, and a render
 * after that plays the exit animation. When the exit has finished, DismissCompletedEvent is raised
 * once for whoever listens. Children and close button are taken out of the state by the render
 * that shows them, so they must be supplied again for a later one.
 */
#include "headless/toaster/toast.h"

#include <utility>

#include "geometry/length.h"
#include "geometry/pixels.h"
#include "geometry/rems.h"
#include "headless/tooltip/tooltip.h"
#include "headless/util/handlers.h"
#include "xlog/xlog.h"
#include "xvalue/uuid.h"
#include "zuda/animation/animable_element.h"
#include "zuda/animation/animation.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/stateful_element.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/window/window.h"

namespace headless::toaster {

namespace {

constexpr std::uint64_t kAnimationMillis = 150;
// Used both ways: a new toast drops in from 45 px above its place, a dismissed one leaves 45 px to
// the right.
constexpr float kTravelPx = 45.0f;
// About twelve lines of the toast's text.
constexpr float kMessageMaxHeightRems = 16.0f;

// The row before the skin's style: a centred flex row that hides what is
// below it from the pointer.
zuda::components::Div toast_row(const zuda::style::StyleRefinement& skin_style) {
  zuda::components::Div row = zuda::components::div();
  row.interactivity().element_id = zuda::element::ElementId(xstd::SharedString("Toast"));
  row.interactivity().group = xstd::SharedString("Toast");
  row.interactivity().occlude_mouse();
  zuda::style::StyleRefinement& style = row.style();
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Row;
  style.gap.width = geometry::Rems(0.5f);
  style.gap.height = geometry::Rems(0.5f);
  style.align_items = xlayout::AlignItems::Center;
  // The skin's style is applied last, so what it sets wins over the defaults above.
  row.refine_style_(skin_style);
  return row;
}

// The message box: grows into the row and down with the message, which is
// never cut: past kMessageMaxHeight it scrolls. A long path in an error
// would otherwise take the lines its reason needs.
zuda::components::Div message_box(zuda::element::ChildList children) {
  zuda::components::Div message = zuda::components::div();
  message.interactivity().element_id = zuda::element::ElementId(xstd::SharedString("ToastMessage"));
  message.style().flex_grow = 1.0f;
  // A flex item's automatic minimum width is that of its content; with zero the box can shrink, so
  // a long unbroken word does not push the close button out of the row.
  message.style().min_size.width = geometry::Length(geometry::px(0.0f));
  message.style().max_size.height = geometry::Length(geometry::Rems(kMessageMaxHeightRems));
  message.style().overflow.y = zuda::style::Overflow::Scroll;
  message.extend(std::move(children));
  return message;
}

// The box around the skin's close button: a click dismisses the toast and
// goes no further.
zuda::element::StatefulElement<zuda::components::Div> close_button_box(zuda::element::AnyElement button, zuda::entity::Context<Toast>& cx) {
  // The click handler holds the toast weakly, so the button does not keep its own toast alive.
  return zuda::components::div()
      .child(std::move(button))
      .stateful("CloseButton")
      .on_click(util::weak_handler(cx.weak_entity(), [](Toast&, const zuda::mouse::ClickEvent&, zuda::window::Window&,
                                                        zuda::entity::Context<Toast>& cx) {
        cx.app().stop_propagation();
        // Nothing is removed here: the event reaches the subscription made in the constructor,
        // which starts the exit.
        cx.emit(zuda::event::DismissEvent{});
      }))
      .tooltip([](zuda::window::Window&, zuda::app::App& app) {
        return zuda::element::AnyView(tooltip::text_tooltip_entity("Close", app));
      });
}

}  // namespace

SharedToastState ToastState::new_() {
  SharedToastState state = zuda::util::make_shared_cell<ToastState>();
  // A random id for each state keeps toasts apart without a shared counter.
  state->borrow_mut()->id = zuda::element::ElementId(xvalue::Uuid::new_v4());
  return state;
}

Toast::Toast(zuda::entity::Context<Toast>& cx)
    : state_(ToastState::new_()),
      on_dismiss_(cx.template on_event<zuda::event::DismissEvent>(
          [](Toast& toast, const zuda::event::DismissEvent&, zuda::entity::Context<Toast>&) {
            // Only the flag changes; render reads it to choose the direction of the animation.
            toast.state_ref_mut()->dismissing = true;
          })) {}

zuda::entity::Entity<Toast> toast_entity(zuda::app::App& app) {
  return app.new_entity<Toast>([](zuda::entity::Context<Toast>& cx) { return Toast(cx); });
}

// Maps progress p, from 0 to 1, to a frame. Entering at p = 0 gives opacity 0 and top -45, at p =
// 1 opacity 1 and top 0. Dismissing at p = 0.4 gives opacity 0.6 and left 18. The unset side
// leaves that inset of the row as it was.
ToastFrame toast_frame(bool dismissing, float p) {
  if (dismissing) return {.opacity = 1.0f - p, .top_px = std::nullopt, .left_px = kTravelPx * p};
  return {.opacity = p, .top_px = kTravelPx * p - kTravelPx, .left_px = std::nullopt};
}

zuda::element::AnyElement Toast::render(zuda::window::Window&, zuda::entity::Context<Toast>& cx) {
  // This borrow lasts until render returns, so the on_render hook runs inside it; the completion
  // callback runs later and borrows again.
  auto state = state_->borrow_mut();
  const bool dismissing = state->dismissing;

  zuda::components::Div row = toast_row(state->style);
  if (state->icon) row.child_(zuda::components::Icon(*state->icon));
  row.child_(message_box(state->children.replace_default()));
  // A toast that times out gets its button only if close_icon asks for it; one without a timeout
  // shows the button whenever there is one.
  if (state->close_button && (!state->timeout || state->close_icon)) {
    zuda::element::AnyElement button = std::move(*state->close_button);
    // A moved-from optional still counts as filled, so without the reset a later render would show
    // an emptied element.
    state->close_button.reset();
    row.child_(close_button_box(std::move(button), cx));
  }
  // The hook may replace the row. It comes before the animation, whose opacity and insets are
  // therefore written over the hook's.
  if (state->on_render) row = (*state->on_render)(std::move(row), cx.app());

  // The animation's id ends in 0 for entering and 1 for leaving, so the exit is a different
  // element and does not pick up the finished entry.
  return zuda::element::into_any_element(
      zuda::animation::AnimableElement<zuda::components::Div>(
          std::move(row), zuda::element::ElementId(xstd::SharedString("Animation"), dismissing ? 1u : 0u),
          zuda::animation::Animation()
              .set_duration_millis(kAnimationMillis)
              .on_easing(zuda::animation::easing::cubic_bezier(0.4f, 0.0f, 0.2f, 1.0f)))
          .on_animate([dismissing](zuda::components::Div row, zuda::window::Window&, zuda::app::App&, float p) {
            const ToastFrame frame = toast_frame(dismissing, p);
            row.style().opacity = frame.opacity;
            if (frame.top_px) row.style().inset.top = geometry::Length(geometry::px(*frame.top_px));
            if (frame.left_px) row.style().inset.left = geometry::Length(geometry::px(*frame.left_px));
            return row;
          })
          .on_complete([dismissing, shared = state_, toast = cx.entity_id()](
                           zuda::components::Div&, zuda::window::Window& window, zuda::app::App& app) {
            XLOG_DEBUG_T(kLogTarget, "on complete");
            if (!dismissing) return;
            {
              // The inner block ends the borrow before listeners are notified, so they can borrow
              // the state themselves.
              auto state = shared->borrow_mut();
              // Later renders can complete the exit animation again; the flag lets only the first
              // completion through.
              if (state->dismiss_completed) return;
              state->dismiss_completed = true;
            }
            app.notify_entity_event(toast, zuda::event::DismissCompletedEvent{});
            window.request_animation_frame();
          }));
}

}  // namespace headless::toaster
