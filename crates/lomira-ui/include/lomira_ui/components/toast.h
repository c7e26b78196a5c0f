#pragma once

// Toast: the kit's toast, one short notice, and the window's Toaster of
// them.
//
// Three entities share one ToastState: this one, the radix skin entity over
// the behaviour-only toast (which it keeps), and the behaviour-only toast
// (which the skin keeps). Every ToastLike builder called here therefore
// changes what the toast draws at the next frame. Dismissal travels down
// and its completion back up through one-shot links at each step:
//
//   DismissEvent           kit  ->  skin  ->  behaviour-only toast (plays its exit)
//   DismissCompletedEvent  kit  <-  skin  <-  behaviour-only toast
//
// so the toaster, which listens on the kit toast, drops it once its exit has
// played. A second DismissEvent on the kit toast goes nowhere.
//
//   toaster.update(app, [&](Toaster& toaster, Context<Toaster>& cx) {
//     Entity<Toast> toast = toast_entity(app);          // gone after 3 s
//     toast.update(app, [](Toast& t, auto&) { t.set_message_("Saved"); });
//     toaster.add_toast_entity(std::move(toast), cx);
//   });
//
// Rendering reads the kit Theme global: under Radix the skin entity stands
// in its place; under Quillet the program stops with "not implemented".

#include <string_view>
#include <utility>

#include "geometry/pixels.h"
#include "headless/skin/skin_wrapper.h"
#include "headless/toaster/toast.h"
#include "headless/toaster/toast_like.h"
#include "headless/toaster/toast_state.h"
#include "headless/toaster/toaster.h"
#include "radix_themes/components/xtoaster/toast.h"
#include "zuda/Forward.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"

namespace lomira_ui::components {

class Toast : public headless::toaster::ToastLike<Toast> {
 public:
  static constexpr std::string_view type_name = "lomira_ui::components::toast::Toast";
  using Events = zuda::event::Emits<zuda::event::DismissEvent, zuda::event::DismissCompletedEvent>;
  using Skin = radix_themes::components::xtoaster::Toast;

  // Over a new behaviour-only toast.
  static Toast new_(zuda::entity::Context<Toast>& cx);
  // Over `toast`: its state, a radix skin over it, linked to the skin.
  static Toast new_from_entity(zuda::entity::Entity<headless::toaster::Toast> toast, zuda::entity::Context<Toast>& cx);

  headless::toaster::SharedToastState state() const { return wrapper_.state(); }
  auto state_ref() const { return wrapper_.state()->borrow(); }
  auto state_ref_mut() const { return wrapper_.state()->borrow_mut(); }
  const zuda::entity::Entity<Skin>& skin() const { return wrapper_.wrapped(); }

  zuda::entity::Entity<Skin> render(zuda::window::Window& window, zuda::entity::Context<Toast>& cx);

 private:
  explicit Toast(headless::skin::SkinWrapper<Skin, headless::toaster::SharedToastState> wrapper)
      : wrapper_(std::move(wrapper)) {}

  headless::skin::SkinWrapper<Skin, headless::toaster::SharedToastState> wrapper_;
};

// A new kit toast that dismisses itself 3 s after the toaster adds it, with
// an X that closes it sooner.
zuda::entity::Entity<Toast> toast_entity(zuda::app::App& app);

// A window's stack of kit toasts.
using Toaster = headless::toaster::Toaster<Toast>;

// A window's toaster: an empty list, shown in the window's top right corner
// below its title bar, `title_bar_height` high (none without one), so the
// bar's buttons and the window controls stay uncovered.
zuda::entity::Entity<Toaster> toaster_entity(zuda::app::App& app,
                                             geometry::Pixels title_bar_height = geometry::Pixels{0.0f});

}  // namespace lomira_ui::components
