#pragma once

// ActiveTooltip: the tooltip state machine of one element. When the pointer
// rests on an element with a tooltip, the tooltip is built and shown 500 ms
// later; it goes when the pointer leaves, at once for an ordinary tooltip
// and 500 ms later for a hoverable one, which stays while the pointer is on
// it. A press or a scroll anywhere but on the shown tooltip takes an
// ordinary tooltip down, and keeps one from showing: pressed over its
// element, a tooltip stays silent until the pointer has left the element, so
// that what the press opened from it (a menu, a list, another window) is not
// covered by the tooltip describing it. A window that is not active shows
// no tooltip.
//
// States (none is no tooltip):
//   none        --hovered mouse move, bubble phase-->  ShowPending
//   ShowPending --pointer left, press or scroll-->  none
//               --500 ms: built-->  Shown     (nothing built: none)
//   Shown       --visibility check fails-->  none (ordinary), HidePending (hoverable)
//               --press or scroll elsewhere-->  none (ordinary only)
//               --the window is not active-->  none
//   HidePending --visible again-->  Shown (hoverable)
//               --500 ms, or the window is not active-->  none
// and, beside the state, silenced from a press over the element until a
// mouse move finds the pointer off it; no show timer starts meanwhile.
// Each change that takes a tooltip away or brings one refreshes the window.
//
// Ownership: the element owns the state cell (SharedActiveTooltip) and
// hands it to the three functions it calls: register_tooltip_mouse_handlers
// while it paints, set_tooltip_on_window while it prepaints, and, through
// the tooltip's visibility check, handle_tooltip_check_visible_and_update
// when the draw places the tooltip. A pending state holds its timer task:
// replacing the state drops the task and so cancels the timer. The timers
// and the visibility check hold the cell weakly, so a tooltip of an element
// that went away does nothing. Main thread only; the cell is borrowed only
// for the short state changes.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/element/any_view.h"
#include "zuda/future/task.h"
#include "zuda/tooltip/tooltip.h"
#include "zuda/util/borrow_cell.h"

namespace zuda::tooltip {

// How long the pointer rests before a tooltip shows, and how long a
// hoverable one stays after the pointer left.
inline constexpr std::chrono::milliseconds kTooltipDelay{500};

struct ActiveTooltip {
  // The show timer runs.
  struct ShowPending {
    future::Task<void> show;
  };
  struct Shown {
    AnyTooltip tooltip;
    bool hoverable = false;
  };
  // A hoverable tooltip the pointer left; the hide timer runs.
  struct HidePending {
    AnyTooltip tooltip;
    future::Task<void> hide;
  };

  std::variant<ShowPending, Shown, HidePending> state;
};

class ActiveTooltipCell : public util::BorrowCell<std::optional<ActiveTooltip>> {
 public:
  // Pressed while hovered, and not left since.
  bool silenced = false;
};
using SharedActiveTooltip = std::shared_ptr<ActiveTooltipCell>;

// The element's cell, made (empty) when it has none yet.
inline const SharedActiveTooltip& ensure_active_tooltip(SharedActiveTooltip& slot) {
  if (!slot) slot = std::make_shared<ActiveTooltipCell>();
  return slot;
}

// The tooltip an element would show now: its view, and whether the pointer
// may travel onto it.
struct BuiltTooltip {
  element::AnyView view;
  bool hoverable = false;
};

// What the element supplies: the build (none: no tooltip now), whether its
// hitbox is hovered as the last mouse event found it, and the same as the
// frame being prepainted sees it.
struct TooltipCallbacks {
  using Build = std::function<std::optional<BuiltTooltip>(window::Window& window, app::App& app)>;
  using IsHovered = std::function<bool(const window::Window& window)>;

  std::shared_ptr<const Build> build;
  std::shared_ptr<const IsHovered> is_hovered;
  std::shared_ptr<const IsHovered> is_hovered_during_prepaint;
};

// While painting: the element's mouse move, mouse down and scroll wheel
// listeners (both phases). `tooltip_id` is what set_tooltip_on_window
// returned while this frame was prepainted: a press or scroll on that
// shown tooltip keeps it.
void register_tooltip_mouse_handlers(const SharedActiveTooltip& state, std::optional<TooltipId> tooltip_id,
                                     TooltipCallbacks callbacks, window::Window& window);

// A mouse move: starts the show timer (bubble phase, hovered, not silenced)
// or cancels it (no longer hovered); off the element, a silenced tooltip may
// show again.
void handle_tooltip_mouse_move(const SharedActiveTooltip& state, const TooltipCallbacks& callbacks,
                               dispatch::DispatchPhase phase, window::Window& window, app::App& app);

// The body of a shown tooltip's visibility check, given the bounds the draw
// would place it at; whether a tooltip is still to be shown.
bool handle_tooltip_check_visible_and_update(const SharedActiveTooltip& state, bool hoverable,
                                             const TooltipCallbacks::IsHovered& is_hovered_during_prepaint,
                                             const geometry::Bounds<geometry::Pixels>& bounds,
                                             window::Window& window, app::App& app);

// A shown ordinary tooltip goes (and the window redraws) and a pending one
// never shows; a hoverable one stays.
void clear_active_tooltip_if_not_hoverable(const SharedActiveTooltip& state, window::Window& window);

// While prepainting: files a request for the tooltip that is shown or about
// to hide, and returns its id; none otherwise.
std::optional<TooltipId> set_tooltip_on_window(const SharedActiveTooltip& state, window::Window& window);

}  // namespace zuda::tooltip
