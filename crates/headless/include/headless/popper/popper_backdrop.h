#pragma once

// PopperBackdrop: the full-window box under every open floating content. It
// covers the viewport, occludes the mouse (nothing under it is hovered or
// pressed while it is drawn) and, made by popper_backdrop, emits DismissEvent
// on its content when it is clicked. Contents draw it first and their panel
// after it (popper_anchor.h), so a click outside the panel lands on it.
//
// Its fading flag: unset, it is drawn as it is; false, it fades in over
// 150 ms; true, it fades out over 150 ms. The fade's element id changes with
// the flag, so the fade-out starts from its beginning.
//
// PopperElements is the application global through which a skin restyles
// every backdrop: its hook gets the box before the backdrop makes it cover
// the window. headless::xinit::init installs it.
//
// A backdrop is rendered once: rendering it again, or reaching its
// interactivity after that, stops the program ("take, backtrace=",
// "deref mut, backtrace=").

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "xstd/default_option.h"
#include "zuda/components/div.h"
#include "zuda/components/interactive.h"
#include "zuda/components/interactivity.h"
#include "zuda/element/state_component.h"
#include "zuda/entity/entity_id.h"
#include "zuda/style/styled.h"
#include "zuda/util/shared_cell.h"

namespace headless::popper {

class PopperBackdrop : public zuda::element::StateComponent<PopperBackdrop>,
                       public zuda::components::Interactive<PopperBackdrop>,
                       public zuda::components::StatefulInteractive<PopperBackdrop>,
                       public zuda::style::Styled<PopperBackdrop> {
 public:
  static constexpr std::string_view kLogTarget = "headless::components::popper::popper_backdrop::popper_backdrop";

  PopperBackdrop() = default;

  zuda::components::Interactivity& interactivity() { return *interactivity_; }
  zuda::style::StyleRefinement& style() { return interactivity_->style(); }

  // Unset: no fade; false: fades in; true: fades out.
  std::optional<bool>& fading() { return fading_; }
  PopperBackdrop set_fading(std::optional<bool> fading) && {
    fading_ = fading;
    return std::move(*this);
  }

  // The covering box, faded, in an anchored element at the window origin.
  zuda::element::AnyElement render(zuda::window::Window& window, zuda::app::App& app);

 private:
  xstd::DefaultOption<zuda::components::Interactivity> interactivity_;
  std::optional<bool> fading_;
};

// A backdrop whose click emits DismissEvent on the entity `content` (to no
// one once that entity is gone). Its element id is "PopperBackdrop".
PopperBackdrop popper_backdrop(zuda::entity::EntityId content);

// The opacity of a fading backdrop at linear progress `progress`: rising
// when fading in, falling when fading out; none when it does not fade.
std::optional<float> popper_backdrop_opacity(std::optional<bool> fading, float progress);

// The application global holding the backdrop hook.
class PopperElements {
 public:
  using Hook = std::function<zuda::components::Div(zuda::components::Div, zuda::window::Window&, zuda::app::App&)>;
  struct State {
    std::shared_ptr<Hook> popper_backdrop_element;
  };

  // With the hook that returns the box unchanged.
  PopperElements();

  // Replaces the hook.
  PopperElements& on_popper_backdrop_element_(Hook hook);
  // What the hook makes of `box`.
  zuda::components::Div popper_backdrop_element(zuda::components::Div box, zuda::window::Window& window,
                                                zuda::app::App& app) const;

 private:
  zuda::util::SharedCell<State> state_;
};

}  // namespace headless::popper
