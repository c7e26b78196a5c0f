#pragma once

// Toast: one short message floating over a window, drawn from its shared
// ToastState as a row: the optional icon, the message box (the whole
// message, scrolling past about twelve lines), and the close button the
// skin supplies, wrapped in a box that asks for dismissal when clicked and
// shows the tooltip "Close". The button is drawn for a toast without a
// timeout, and for one with a timeout that has a close icon: such a toast
// can be closed before its time; without an icon there is nothing to show.
//
// Life of a toast:
//   entering    its first render slides it down 45 px into place while it
//               fades in (150 ms); the end of that emits nothing;
//   dismissing  a DismissEvent (its close button, or the toaster's timer
//               forwarded inward by the wrappers) marks it for good; the
//               next render plays the exit under a new animation id: 45 px
//               to the right while fading out;
//   removed     the exit's end emits DismissCompletedEvent once (a finished
//               animation completes again at every later layout) and asks
//               for a frame; the toaster then drops it.
//
// Its look comes from a skin, which writes the style, a message element and
// the close button into the state before each render. The render holds the
// exclusive borrow of the state: a render hook must not borrow it.

#include <concepts>
#include <optional>
#include <string_view>
#include <utility>

#include "headless/toaster/toast_like.h"
#include "headless/toaster/toast_state.h"
#include "zuda/element/any_element.h"
#include "zuda/element/parental.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/subscription/subscription.h"

namespace headless::toaster {

class Toast : public ToastLike<Toast>, public zuda::element::Parental<Toast> {
 public:
  static constexpr std::string_view type_name = "headless::components::toaster::toast::Toast";
  static constexpr std::string_view kLogTarget = "headless::components::toaster::toast::toast";
  using Events = zuda::event::Emits<zuda::event::DismissEvent, zuda::event::DismissCompletedEvent>;

  // A fresh state, and the toast subscribed to its own DismissEvent.
  explicit Toast(zuda::entity::Context<Toast>& cx);

  SharedToastState state() const { return state_; }
  auto state_ref() const { return state_->borrow(); }
  auto state_ref_mut() const { return state_->borrow_mut(); }

  // Parental: children go to the message box of the next render.
  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(*state_ref_mut()->children, std::forward<Children>(children));
  }

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::entity::Context<Toast>& cx);

 private:
  SharedToastState state_;
  zuda::subscription::Subscription on_dismiss_;  // its own DismissEvent
};

zuda::entity::Entity<Toast> toast_entity(zuda::app::App& app);

// Where the row stands at eased progress `p` of its animation: entering, the
// top inset goes from -45 px to 0; leaving, the left inset from 0 to 45 px.
struct ToastFrame {
  float opacity;
  std::optional<float> top_px;
  std::optional<float> left_px;
};
ToastFrame toast_frame(bool dismissing, float p);

// A skin's geometry and colours of the row: operations of a skin type T for
// its theme that take a refinement by value, read the shared state and the
// theme, and return the refinement with the skin's fields set.
template <typename T, typename Theme>
concept ToastGeometry = requires(const T& skin, zuda::style::StyleRefinement style, const SharedToastState& state,
                                 const Theme& theme) {
  { skin.refine_toast_geometry(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename T, typename Theme>
concept ToastPolychromy = requires(const T& skin, zuda::style::StyleRefinement style, const SharedToastState& state,
                                   const Theme& theme) {
  { skin.refine_toast_polychromy(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

}  // namespace headless::toaster
