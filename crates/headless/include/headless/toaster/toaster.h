#pragma once

// Toaster<T>: the toast stack of one window, over toast entities of type T
// (the behaviour-only Toast, or a wrapper around it that shares its state).
//
//   toaster.update(app, [&](Toaster<Toast>& toaster, Context<Toaster<Toast>>& cx) {
//     toaster.add_toast_entity(std::move(toast), cx);
//   });
//
// Adding a toast, in order:
//   1. its id and timeout are read (the timeout once, here);
//   2. "toast_id=…, timeout=…" is logged;
//   3. with a timeout, a detached main-thread task waits on a background
//      timer, logs "dismiss, toast_id=…" and makes the toast emit
//      DismissEvent (and notifies it); it holds the toast strongly until it
//      fires and the toaster weakly; a gone application ends it quietly;
//   4. the toast is appended to the list (Add at the old length);
//   5. the toaster is notified;
//   6. a detached subscription waits for the toast's DismissCompletedEvent:
//      it logs "on_dismiss, toast_id=…", removes every listed toast of that
//      id, notifies the toaster and ends. It holds the toaster weakly, so a
//      closed window's toaster is released with its toasts, dismissed or not.
//
// Render: the five newest toasts, oldest first, in a column (0.75 rem gap)
// inside a box with 8 px padding, aligned by the placement, deferred at
// priority 0 so it is drawn above the window's content, under an anchored
// element. The box spans the viewport below the toaster's `top_inset`, the
// height of a title bar the window draws itself, and clips what it holds:
// the bar's buttons stay uncovered however many toasts there are, however
// narrow the window, even while a toast slides in. Older toasts stay
// listed, timers running, undrawn. The box and the column take no mouse
// events, so a click beside a toast or between two reaches what is under
// it: each toast's row hides what is below it instead.
//
// T must implement ToastLike (its id and timeout are read through
// state_ref), render as a view and emit DismissEvent and
// DismissCompletedEvent, forwarding them to and from the Toast inside.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "geometry/rems.h"
#include "xlayout/style.h"
#include "xlog/xlog.h"
#include "xstd/time.h"
#include "xstd/type_id.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"
#include "zuda/components/anchored.h"
#include "zuda/components/deferred.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/element_id.h"
#include "zuda/element/render.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/future/future.h"
#include "zuda/model/vec_entity.h"
#include "zuda/window/window.h"

namespace headless::toaster {

// Where the column of toasts sits in the window.
enum class ToasterPlacement : std::uint8_t { TopLeft, TopCenter, TopRight, BottomRight, BottomCenter, BottomLeft };

// The full-window stack's cross-axis alignment (horizontal) and main-axis
// justification (vertical) for a placement.
struct ToasterAlignment {
  xlayout::AlignItems align_items;
  xlayout::AlignContent justify_content;
};
ToasterAlignment toaster_alignment(ToasterPlacement placement);

// The toasts of a toaster can be listed, drawn and dismissed.
template <typename T>
concept ToastEntity = zuda::element::Render<T> && zuda::event::EmitsEvent<T, zuda::event::DismissEvent> &&
                      zuda::event::EmitsEvent<T, zuda::event::DismissCompletedEvent> && requires(const T& toast) {
                        toast.state_ref()->id;
                        toast.state_ref()->timeout;
                      };

namespace detail {

inline constexpr std::string_view kToasterLogTarget = "headless::components::toaster::toaster::toaster";
inline constexpr std::size_t kDrawnToasts = 5;

// "Some(3s)" or "None".
inline std::string timeout_debug_text(const std::optional<std::chrono::nanoseconds>& timeout) {
  return timeout ? fmt::format("Some({})", xstd::time::format_duration(*timeout)) : std::string("None");
}

// The toaster's timer of one toast.
template <typename T>
zuda::future::Future<void> dismiss_after(zuda::element::ElementId id, std::chrono::nanoseconds timeout,
                                         zuda::entity::Entity<T> toast, zuda::app::WeakApp app) {
  co_await app.background_executor().timer(timeout);
  XLOG_DEBUG_T(kToasterLogTarget, "dismiss, toast_id={}", id.debug_text());
  (void)app.update_entity(toast, [](T&, zuda::entity::Context<T>& cx) {
    cx.emit(zuda::event::DismissEvent{});
    cx.notify();
  });
}

// The stack's box: the viewport's width and its height less `top_inset`,
// 8 px inside its edges, clipping, a vertical stack aligned by `placement`,
// around `column`.
zuda::components::Div toaster_frame(geometry::Size<geometry::Pixels> viewport, ToasterPlacement placement,
                                    geometry::Pixels top_inset, zuda::components::Div column);

}  // namespace detail

template <ToastEntity T>
class Toaster {
 public:
  static constexpr std::string_view type_name =
      xstd::template_type_name<"headless::components::toaster::toaster::Toaster", T>();

  Toaster(zuda::model::VecEntity<T> toast_entities, ToasterPlacement placement,
          geometry::Pixels top_inset = geometry::Pixels{0.0f})
      : toast_entities_(std::move(toast_entities)), placement_(placement), top_inset_(top_inset) {}

  const zuda::model::VecEntity<T>& toast_entities() const { return toast_entities_; }
  ToasterPlacement placement() const { return placement_; }
  geometry::Pixels top_inset() const { return top_inset_; }

  // Takes `toast` over and shows it (see above).
  Toaster& add_toast_entity(zuda::entity::Entity<T> toast, zuda::entity::Context<Toaster>& cx) {
    zuda::app::App& app = cx.app();
    auto [id, timeout] = [&] {
      auto state = toast.read(app).state_ref();
      return std::pair(state->id, state->timeout);
    }();
    XLOG_DEBUG_T(detail::kToasterLogTarget, "toast_id={}, timeout={}", id.debug_text(),
                 detail::timeout_debug_text(timeout));
    if (timeout) {
      cx.spawn([id, duration = *timeout, toast](zuda::entity::WeakEntity<Toaster>, zuda::app::WeakApp weak) {
          return detail::dismiss_after<T>(id, duration, toast, std::move(weak));
        }).detach();
    }
    toast_entities_.add_entity(toast, app);
    cx.notify();
    app.template subscribe_internal<zuda::event::DismissCompletedEvent>(
           toast, [id, toaster = cx.weak_entity()](const zuda::entity::Entity<T>&,
                                                  const zuda::event::DismissCompletedEvent&, zuda::app::App& app) {
             XLOG_DEBUG_T(detail::kToasterLogTarget, "on_dismiss, toast_id={}", id.debug_text());
             // Notified, so that a toaster whose view is kept between
             // frames draws without the toast: nothing else redraws it.
             (void)toaster.update(app, [&](Toaster& self, zuda::entity::Context<Toaster>& cx) {
               self.toast_entities_.remove_where(app, [&](const T& listed) { return listed.state_ref()->id == id; });
               cx.notify();
             });
             return false;
           })
        .detach();
    return *this;
  }

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::entity::Context<Toaster>& cx) {
    std::vector<zuda::entity::Entity<T>> toasts = toast_entities_.entities(cx.app());
    const std::size_t first = toasts.size() > detail::kDrawnToasts ? toasts.size() - detail::kDrawnToasts : 0;
    XLOG_DEBUG_T(detail::kToasterLogTarget, "toast_entities.len={}", toasts.size() - first);

    zuda::components::Div column = zuda::components::div();
    zuda::style::StyleRefinement& style = column.style();
    style.display = xlayout::Display::Flex;
    style.flex_direction = xlayout::FlexDirection::Column;
    style.gap.width = geometry::Rems(0.75f);
    style.gap.height = geometry::Rems(0.75f);
    for (std::size_t i = first; i < toasts.size(); ++i) column.child_(zuda::element::AnyView(std::move(toasts[i])));

    return zuda::element::into_any_element(
        zuda::components::anchored()
            .snap_to_window()
            .position({geometry::px(0), top_inset_})
            .child(zuda::components::deferred(
                detail::toaster_frame(window.viewport_size(), placement_, top_inset_, std::move(column)))));
  }

 private:
  zuda::model::VecEntity<T> toast_entities_;
  ToasterPlacement placement_;
  geometry::Pixels top_inset_;
};

// A toaster with an empty list at `placement`, its stack `top_inset` lower.
template <ToastEntity T>
zuda::entity::Entity<Toaster<T>> toaster_entity(ToasterPlacement placement, zuda::app::App& app,
                                                geometry::Pixels top_inset = geometry::Pixels{0.0f}) {
  zuda::model::VecEntity<T> list(app);
  return app.new_entity<Toaster<T>>(
      [&](zuda::entity::Context<Toaster<T>>&) { return Toaster<T>(std::move(list), placement, top_inset); });
}

}  // namespace headless::toaster
