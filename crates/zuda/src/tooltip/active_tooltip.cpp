/*
 * Takes an element's tooltip through its states: none, waiting to show, shown, and waiting to
 * hide. Mouse moves start or drop the show timer; when it fires, the tooltip is built, stored and
 * a redraw requested. A shown tooltip carries a check that decides whether it stays, starts to
 * hide or goes at once, and set_tooltip_on_window hands the current one to the window. All of this
 * works on one shared cell, which timers and checks hold only weakly. A state taken out of the
 * cell is destroyed after the borrow has ended, since it may own a task or a view.
 */
#include "zuda/tooltip/active_tooltip.h"

#include <utility>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/window/window.h"

namespace zuda::tooltip {
namespace {

using WeakActiveTooltip = std::weak_ptr<ActiveTooltipCell>;

// Replaces the state; the caller drops what it held (a timer task among it)
// after the borrow has ended.
std::optional<ActiveTooltip> replace(ActiveTooltipCell& cell, std::optional<ActiveTooltip> next) {
  return std::exchange(*cell.borrow_mut(), std::move(next));
}

bool contains(const geometry::Bounds<geometry::Pixels>& bounds, geometry::Point<geometry::Pixels> point) {
  return hitbox::ContentMask{bounds}.contains(point);
}

// Runs as the task inside HidePending. If the pointer comes back in time, that state is replaced
// and its task dropped, so the tooltip stays.
future::Future<void> hide_after_delay(app::WeakApp app, windowing::AnyWindowHandle window, WeakActiveTooltip weak) {
  co_await app.background_executor().timer(kTooltipDelay);
  if (const SharedActiveTooltip state = weak.lock()) {
    // Cancels this task: it ends at its next suspension.
    (void)replace(*state, std::nullopt);
  }
  (void)app.update_window(window, [](window::Window& window, app::App&) { window.refresh(); });
}

// The returned task must be kept, here in the HidePending state, because dropping it cancels the
// timer. The task gets a window handle and a weak pointer, since it outlives this call's
// references.
future::Task<void> spawn_hide(const SharedActiveTooltip& state, window::Window& window, app::App& app) {
  return app.spawn([window = window.handle(), weak = WeakActiveTooltip(state)](app::WeakApp app) {
    return hide_after_delay(std::move(app), window, weak);
  });
}

AnyTooltip shown_tooltip(const SharedActiveTooltip& state, BuiltTooltip built,
                         std::shared_ptr<const TooltipCallbacks::IsHovered> is_hovered_during_prepaint,
                         const window::Window& window) {
  // The state owns the tooltip and the tooltip owns this check, so a shared pointer here would
  // form a cycle that is never freed.
  auto check = [weak = WeakActiveTooltip(state), hoverable = built.hoverable,
                prepaint = std::move(is_hovered_during_prepaint)](const geometry::Bounds<geometry::Pixels>& bounds,
                                                                  window::Window& window, app::App& app) {
    const SharedActiveTooltip state = weak.lock();
    // With the state gone the tooltip counts as not visible, and the update is not run.
    return state && handle_tooltip_check_visible_and_update(state, hoverable, *prepaint, bounds, window, app);
  };
  return AnyTooltip{std::move(built.view), window.mouse_position(),
                    std::make_shared<const TooltipVisibilityCheck>(std::move(check))};
}

// Runs as the task inside ShowPending. The parameters are taken by value because they must live in
// the coroutine across the delay.
future::Future<void> show_after_delay(app::WeakApp app, windowing::AnyWindowHandle window, WeakActiveTooltip weak,
                                      TooltipCallbacks callbacks) {
  co_await app.background_executor().timer(kTooltipDelay);
  (void)app.update_window(window, [&](window::Window& window, app::App& app) {
    const SharedActiveTooltip state = weak.lock();
    // The state went away during the delay, so nothing is built.
    if (!state) return;
    std::optional<ActiveTooltip> next;
    // The builder may give nothing; next then stays empty and the cell returns to having no
    // tooltip, ready for a later move to start the timer again.
    if (std::optional<BuiltTooltip> built = (*callbacks.build)(window, app)) {
      // Read before the built tooltip is moved into shown_tooltip.
      const bool hoverable = built->hoverable;
      next = ActiveTooltip{ActiveTooltip::Shown{
          shown_tooltip(state, std::move(*built), callbacks.is_hovered_during_prepaint, window), hoverable}};
    }
    // Whatever the state was; this cancels this task, which ends at its
    // next suspension.
    (void)replace(*state, std::move(next));
    window.refresh();
  });
}

}  // namespace

// Compares the id as well as the bounds, so another tooltip under the pointer does not count.
bool TooltipId::is_hovered(const window::Window& window) const {
  const std::optional<TooltipBounds>& shown = window.shown_tooltip_bounds();
  return shown && shown->id == *this && contains(shown->bounds, window.mouse_position());
}

void register_tooltip_mouse_handlers(const SharedActiveTooltip& state, std::optional<TooltipId> tooltip_id,
                                     TooltipCallbacks callbacks, window::Window& window) {
  // A press or a scroll on the shown tooltip itself keeps it; one on the
  // element silences it until the pointer leaves.
  const auto press = [state, tooltip_id, is_hovered = callbacks.is_hovered](const auto&, dispatch::DispatchPhase,
                                                                            window::Window& window, app::App&) {
    if (tooltip_id && tooltip_id->is_hovered(window)) return;
    // Set before the clearing below, so that the next move over the element does not start the
    // timer again.
    if ((*is_hovered)(window)) state->silenced = true;
    clear_active_tooltip_if_not_hoverable(state, window);
  };
  window.on_mouse_event<mouse::MouseMoveEvent>(
      [state, callbacks = std::move(callbacks)](const mouse::MouseMoveEvent&, dispatch::DispatchPhase phase,
                                                window::Window& window, app::App& app) {
        handle_tooltip_mouse_move(state, callbacks, phase, window, app);
      });
  window.on_mouse_event<mouse::MouseDownEvent>(press);
  window.on_mouse_event<mouse::ScrollWheelEvent>(press);
}

// Only an empty or ShowPending state changes here; a shown or hiding tooltip is left to its
// visibility check.
void handle_tooltip_mouse_move(const SharedActiveTooltip& state, const TooltipCallbacks& callbacks,
                               dispatch::DispatchPhase phase, window::Window& window, app::App& app) {
  // Declared outside the borrow's block, so the old state and its task are destroyed after the
  // borrow ends.
  std::optional<ActiveTooltip> dropped;
  {
    auto current = state->borrow_mut();
    if (!current->has_value()) {
      const bool hovered = (*callbacks.is_hovered)(window);
      // Silence ends with the first move off the element while no tooltip is held, in either
      // phase.
      if (!hovered) state->silenced = false;
      // The capture phase never starts the timer.
      if (phase == dispatch::DispatchPhase::Bubble && hovered && !state->silenced) {
        future::Task<void> show =
            app.spawn([window = window.handle(), weak = WeakActiveTooltip(state), callbacks](app::WeakApp app) {
              return show_after_delay(std::move(app), window, weak, callbacks);
            });
        *current = ActiveTooltip{ActiveTooltip::ShowPending{std::move(show)}};
      }
    } else if (std::holds_alternative<ActiveTooltip::ShowPending>((*current)->state)) {
      // The pointer left before the delay was over: dropping the state cancels the show timer.
      if (!(*callbacks.is_hovered)(window)) dropped = std::exchange(*current, std::nullopt);
    }
  }
}

// Returns whether the cell still holds a tooltip afterwards, which is what the visibility check
// reports. A hoverable tooltip therefore still counts as present while its hide timer runs.
bool handle_tooltip_check_visible_and_update(const SharedActiveTooltip& state, bool hoverable,
                                             const TooltipCallbacks::IsHovered& is_hovered_during_prepaint,
                                             const geometry::Bounds<geometry::Pixels>& bounds,
                                             window::Window& window, app::App& app) {
  // The element keeps its tooltip visible, and a hoverable tooltip also keeps itself visible while
  // the pointer is within its bounds.
  const bool visible =
      is_hovered_during_prepaint(window) || (hoverable && contains(bounds, window.mouse_position()));
  std::optional<ActiveTooltip> dropped;
  bool refresh = false;
  bool present = false;
  {
    auto current = state->borrow_mut();
    // Another window is in front: what the pointer rested on is no longer
    // what the user looks at.
    if (current->has_value() && !window.active()) {
      dropped = std::exchange(*current, std::nullopt);
    } else if (current->has_value()) {
      ActiveTooltip& active = **current;
      // A tooltip already in HidePending and still not visible matches neither branch, so its
      // timer runs on and is not restarted.
      if (auto* shown = std::get_if<ActiveTooltip::Shown>(&active.state); shown && !visible) {
        if (shown->hoverable) {
          // Copied first, because shown points into the state that the exchange replaces.
          AnyTooltip tooltip = shown->tooltip;
          future::Task<void> hide = spawn_hide(state, window, app);
          dropped = std::exchange(*current, ActiveTooltip{ActiveTooltip::HidePending{std::move(tooltip), std::move(hide)}});
        } else {
          dropped = std::exchange(*current, std::nullopt);
          // Only noted here: the redraw is requested once the borrow has ended.
          refresh = true;
        }
      } else if (auto* hiding = std::get_if<ActiveTooltip::HidePending>(&active.state); hiding && visible) {
        AnyTooltip tooltip = hiding->tooltip;
        // Back to Shown, and the replaced state takes the hide timer with it. Hoverable is true
        // because only hoverable tooltips reach HidePending.
        dropped = std::exchange(*current, ActiveTooltip{ActiveTooltip::Shown{std::move(tooltip), true}});
      }
    }
    present = current->has_value();
  }
  if (refresh) window.refresh();
  return present;
}

// Removes a pending or a non-hoverable tooltip at once. Hoverable ones, shown or hiding, are left
// to the visibility check and the hide timer.
void clear_active_tooltip_if_not_hoverable(const SharedActiveTooltip& state, window::Window& window) {
  std::optional<ActiveTooltip> dropped;
  {
    auto current = state->borrow_mut();
    if (!current->has_value()) return;
    if (std::holds_alternative<ActiveTooltip::ShowPending>((*current)->state)) {
      // Nothing is drawn yet: no redraw.
      dropped = std::exchange(*current, std::nullopt);
      return;
    }
    const auto* shown = std::get_if<ActiveTooltip::Shown>(&(*current)->state);
    if (shown == nullptr || shown->hoverable) return;
    dropped = std::exchange(*current, std::nullopt);
  }
  window.refresh();
}

// Gives the window a copy of a shown or hiding tooltip. A pending one has nothing to draw yet and
// yields no id.
std::optional<TooltipId> set_tooltip_on_window(const SharedActiveTooltip& state, window::Window& window) {
  std::optional<AnyTooltip> tooltip;
  {
    auto current = state->borrow();
    if (!current->has_value()) return std::nullopt;
    if (const auto* shown = std::get_if<ActiveTooltip::Shown>(&(*current)->state)) tooltip = shown->tooltip;
    if (const auto* hiding = std::get_if<ActiveTooltip::HidePending>(&(*current)->state)) tooltip = hiding->tooltip;
  }
  if (!tooltip) return std::nullopt;
  // Called after the borrow has ended, with the copy made above.
  return window.request_tooltip(std::move(*tooltip));
}

}  // namespace zuda::tooltip
