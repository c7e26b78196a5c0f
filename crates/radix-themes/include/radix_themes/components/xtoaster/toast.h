#pragma once

// Toast: the radix skin entity over a behaviour-only toast. Each render
// builds the frame's look from the radix Theme global and writes it into the
// toast in one update, then stands the toast in its place:
//
//   style         a card 20 rem wide, corners radius step 4, paddings
//                 0.5 rem (top, bottom) and 1 rem (sides), 1 px borders (their
//                 colour left as it is), the solid panel colour, shadow level 3
//   message       the state's message, appended as the text child
//   close button  a radix button "CloseButton" holding a copy of the state's
//                 close icon when there is one; the toast draws it only
//                 while it has no timeout
//
// The skin and the toast share one ToastState, so a message or close icon set
// on either shows at the next render. Dismissal travels through two one-shot
// links: the skin's first DismissEvent is emitted again by the toast (which
// then plays its exit), the toast's first DismissCompletedEvent again by the
// skin. A click on the close button dismisses the toast itself.

#include <string_view>
#include <utility>

#include "headless/skin/skin_wrapper.h"
#include "headless/toaster/toast.h"
#include "headless/toaster/toast_state.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/Forward.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/style/style.h"

namespace radix_themes::components::xtoaster {

using headless::toaster::SharedToastState;
using zuda::style::StyleRefinement;

// The radix look of a toast's row.
struct ToastSkin {
  StyleRefinement refine_toast_geometry(StyleRefinement style, const SharedToastState& state,
                                        const xtheme::Theme& theme) const;
  StyleRefinement refine_toast_polychromy(StyleRefinement style, const SharedToastState& state,
                                          const xtheme::Theme& theme) const;
};

static_assert(headless::toaster::ToastGeometry<ToastSkin, xtheme::Theme>);
static_assert(headless::toaster::ToastPolychromy<ToastSkin, xtheme::Theme>);

// The row's style for one frame: the geometry, then the colours.
StyleRefinement toast_style(const SharedToastState& state, const xtheme::Theme& theme);

class Toast {
 public:
  static constexpr std::string_view type_name = "radix_themes::components::xtoaster::toast::Toast";
  using Wrapped = headless::toaster::Toast;
  using Events = zuda::event::Emits<zuda::event::DismissEvent, zuda::event::DismissCompletedEvent>;

  static Toast new_from_entity(zuda::entity::Entity<Wrapped> toast, zuda::entity::Context<Toast>& cx);

  SharedToastState state() const { return wrapper_.state(); }
  auto state_ref() const { return wrapper_.state()->borrow(); }
  const zuda::entity::Entity<Wrapped>& headless_toast() const { return wrapper_.wrapped(); }

  zuda::entity::Entity<Wrapped> render(zuda::window::Window& window, zuda::entity::Context<Toast>& cx);

 private:
  explicit Toast(headless::skin::SkinWrapper<Wrapped, SharedToastState> wrapper) : wrapper_(std::move(wrapper)) {}

  headless::skin::SkinWrapper<Wrapped, SharedToastState> wrapper_;
};

// A new skin entity over `toast`.
zuda::entity::Entity<Toast> toast_entity_from_entity(zuda::entity::Entity<headless::toaster::Toast> toast,
                                                     zuda::app::App& app);

}  // namespace radix_themes::components::xtoaster
