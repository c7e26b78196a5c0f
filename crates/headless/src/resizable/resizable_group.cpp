/*
 * Lays panels out in a row or column and recomputes their sizes while a handle is dragged. On
 * render the group gives each child its index, the axis and a weak reference to itself, and a
 * canvas records the group's bounds. ResizableGroupElement, the last child, draws nothing but
 * listens to the mouse while `resizing_ix` is set: a move asks for a new size, a release ends the
 * drag. The arithmetic is in resize_panels, which works on `panels` and `sizes`, two lists matched
 * by index.
 */
#include "headless/resizable/resizable_group.h"

#include <algorithm>
#include <span>
#include <utility>

#include "geometry/length.h"
#include "xlog/fatal.h"
#include "zuda/components/canvas.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/window/window.h"

namespace headless::resizable {

namespace {

using geometry::Pixels;

Pixels along(const geometry::Size<Pixels>& size, geometry::Axis axis) {
  return geometry::is_horizontal(axis) ? size.width : size.height;
}

// `value` within [min, max]; a NaN stays NaN.
Pixels clamp_keeping_nan(Pixels value, Pixels min, Pixels max) {
  if (value.value < min.value) return min;
  if (value.value > max.value) return max;
  return value;
}

// What `panel` can give up: its size above its minimum, at most `wanted`.
float give_up(Pixels size, Pixels min, float wanted) { return std::min(std::max((size - min).value, 0.0f), wanted); }

}  // namespace

// Both lists grow together, so that one index means the same panel in each. A lower count removes
// nothing.
void grow_panel_records(ResizableGroupState& state, std::size_t count) {
  while (state.panels.size() < count) {
    state.panels.push_back(ResizablePanelRecord{});
    state.sizes.push_back(kDefaultPanelSize);
  }
}

// Returns true once new sizes are stored, in `sizes` and in the panel records that give the flex
// basis. When the wanted size equals the old one it returns false, yet `sizes` has by then been
// refreshed from the last layout.
bool resize_panels(ResizableGroupState& state, std::size_t ix, Pixels size) {
  // 1. The last panel follows from the others; it is never resized itself.
  const std::vector<Pixels> old = state.sizes;
  const std::size_t count = old.size();
  // The test for an empty list comes first, because `count - 1` would wrap round to a huge number
  // for 0.
  if (count == 0 || ix >= count - 1) return false;

  // 2-3. The pointer's size in whole pixels; the sizes as last laid out.
  const Pixels wanted = size.floor();
  const Pixels container = along(state.bounds.size, state.axis);
  for (std::size_t j = 0; j < state.panels.size() && j < count; ++j) {
    state.sizes[j] = along(state.panels[j].bounds.size, state.axis).floor();
  }

  // 4. Onto the size it had: nothing more.
  const float diff = (wanted - old[ix]).value;
  if (diff == 0.0f) return false;

  // 5. Panel ix within its limits.
  const auto min_of = [&](std::size_t k) { return k < state.panels.size() ? state.panels[k].min : kDefaultPanelSize; };
  const Pixels min = min_of(ix);
  // Without a record, panel ix has no upper limit and its minimum falls back to kDefaultPanelSize.
  const Pixels max = ix < state.panels.size() ? effective_max(min, state.panels[ix].max) : kUnboundedPanelSize;
  const Pixels clamped = clamp_keeping_nan(wanted, min, max);

  // 6-9. The space panel ix takes or gives, from the sizes before the refresh.
  std::vector<Pixels> next = old;
  // Growing takes from the panels after ix, nearest first. With sizes 200, 150, 300, minimums of
  // 100 and panel 0 wanted at 280, the 80 px needed are 50 from panel 1 and 30 from panel 2,
  // giving 280, 100, 270.
  if (diff > 0.0f) {
    float remaining = (clamped - old[ix]).value;
    next[ix] = clamped;
    for (std::size_t k = ix + 1; k < count && remaining > 0.0f; ++k) {
      const float take = give_up(next[k], min_of(k), remaining);
      next[k] -= Pixels(take);
      remaining -= take;
    }
  } else {
    // Shrinking gives the freed space to the next panel, which exists because the last one was
    // refused above. With sizes 200, 150, 300, minimums of 100 and panel 1 wanted at 60, panel 1
    // stops at 100, panel 2 becomes 350, and the 40 px left over shrink panel 0 to 160.
    next[ix + 1] += old[ix] - clamped;
    next[ix] = clamped;
    // Past its minimum the pointer shrinks the panels before it; that space
    // goes to no panel.
    float remaining = (clamped - wanted).value;
    // The test comes before the decrement, so the loop starts at `ix - 1`, ends with panel 0, and
    // does not run at all for ix 0.
    for (std::size_t k = ix; k-- > 0 && remaining > 0.0f;) {
      const float take = give_up(next[k], min_of(k), remaining);
      next[k] -= Pixels(take);
      remaining -= take;
    }
  }

  // 10. What the group cannot hold comes back out of panel ix.
  float sum = 0.0f;
  for (Pixels p : next) sum += p.value;
  // Needed when the later panels could not give enough. In a container of 650 with sizes 200, 150,
  // 300 and minimums of 100, panel 0 wanted at 500 gets just 250 from the others; the sum is 700,
  // so panel 0 goes back to 450. It does not drop below its minimum for this.
  if (sum > container.value) {
    const Pixels shrunk = next[ix] - Pixels(sum - container.value);
    next[ix] = shrunk.value > min.value ? shrunk : min;
  }

  // 11.
  for (std::size_t i = 0; i < count && i < state.panels.size(); ++i) state.panels[i].size = next[i];
  // `next` is emptied here, so this has to follow the copy into the panel records.
  state.sizes = std::move(next);
  return true;
}

// The group keeps a weak reference to itself for its children and callbacks, so none of them keeps
// it alive.
ResizableGroup::ResizableGroup(xstd::SharedString name, zuda::entity::Context<ResizableGroup>& cx)
    : entity_(cx.weak_entity()) {
  state_.element_id = zuda::element::ElementId(std::move(name));
}

zuda::components::Div ResizableGroup::render(zuda::window::Window&, zuda::entity::Context<ResizableGroup>&) {
  // Has to come before the children are taken out of the state below, while their number can still
  // be read.
  compute_count(std::as_const(state_.children)->size());

  zuda::components::Div group = zuda::components::div();
  if (geometry::is_horizontal(state_.axis)) {
    group.stack_h_();
  } else {
    group.stack_v_();
  }
  group.interactivity().element_id = state_.element_id;
  group.refine_style_(state_.style);
  // Set after the caller's style, so the group fills its parent whatever that style says.
  group.style().size.width = geometry::Length(geometry::relative(1.0f));
  group.style().size.height = geometry::Length(geometry::relative(1.0f));

  // Moves the panels out and leaves a default list in the state, since each panel is consumed when
  // it becomes a child.
  std::vector<Resizable> panels = state_.children.replace_default();
  for (std::size_t ix = 0; ix < panels.size(); ++ix) {
    group.child_(std::move(panels[ix]).in_group(ix, state_.axis, entity_));
  }

  // The group's bounds, for the next drag's container extent. Recording
  // them is no change anyone waits for: no notification.
  zuda::components::Canvas<bool> bounds_recorder = zuda::components::canvas<bool>(
      [weak_group = entity_](const geometry::Bounds<Pixels>& bounds, zuda::window::Window&, zuda::app::App& app) {
        (void)weak_group.update(app, [&](ResizableGroup& group, zuda::entity::Context<ResizableGroup>&) {
          group.state_mut().bounds = bounds;
        });
        return true;
      },
      nullptr);
  // Absolute and full size: the recorder sees the group's whole bounds without taking room from
  // the panels.
  bounds_recorder.style().position = xlayout::Position::Absolute;
  bounds_recorder.size_full_();
  group.child_(std::move(bounds_recorder));
  group.child_(ResizableGroupElement(entity_));
  return group;
}

zuda::element::LayoutRequest<zuda::element::NoState> ResizableGroupElement::request_layout(
    const zuda::element::UniqueElementId*, zuda::window::Window& window, zuda::app::App& app) {
  // A default style and no children: the element takes part in the tree just to be painted.
  return {window.request_layout(zuda::style::Style{}, std::span<const zuda::layout::LayoutId>(), app), {}};
}

void ResizableGroupElement::paint(const zuda::element::UniqueElementId*, const geometry::Bounds<Pixels>&,
                                  zuda::element::NoState&, zuda::element::NoState&, zuda::window::Window& window,
                                  zuda::app::App& app) {
  const std::optional<zuda::entity::Entity<ResizableGroup>> group = group_.upgrade();
  if (!group) return;
  const std::optional<std::size_t> resizing = group->read(app).state().resizing_ix;
  // With no drag under way no listener is registered, so an idle group does not react to mouse
  // moves.
  if (!resizing) return;

  using zuda::dispatch::DispatchPhase;
  window.on_mouse_event<zuda::mouse::MouseMoveEvent>(
      [weak_group = group_, ix = *resizing](const zuda::mouse::MouseMoveEvent& event, DispatchPhase phase,
                                            zuda::window::Window&, zuda::app::App& app) {
        // Listeners are called in more than one phase; acting in this one alone handles each event
        // once.
        if (phase != DispatchPhase::Bubble) return;
        (void)weak_group.update(app, [&](ResizableGroup& group, zuda::entity::Context<ResizableGroup>& cx) {
          ResizableGroupState& state = group.state_mut();
          // Ended since this frame was painted.
          if (!state.resizing_ix) return;
          // The release went where the group could not see it.
          if (event.pressed_button != zuda::mouse::MouseButton::Left) {
            group.resize_completed(cx);
            cx.notify();
            return;
          }
          if (ix >= state.panels.size()) xlog::fatal("resizable ix should be valid");
          // The size is measured from the panel's own origin. With the panel starting at x = 200
          // and the pointer at x = 350, the wanted width is 150.
          const geometry::Point<Pixels> edge = state.panels[ix].bounds.origin;
          const Pixels size = geometry::is_horizontal(state.axis) ? event.position.x - edge.x
                                                                  : event.position.y - edge.y;
          group.resize(ix, size, cx);
          cx.notify();
        });
      });
  window.on_mouse_event<zuda::mouse::MouseUpEvent>([weak_group = group_](const zuda::mouse::MouseUpEvent&,
                                                                         DispatchPhase phase, zuda::window::Window&,
                                                                         zuda::app::App& app) {
    if (phase != DispatchPhase::Bubble) return;
    (void)weak_group.update(app, [&](ResizableGroup& group, zuda::entity::Context<ResizableGroup>& cx) {
      // A move without the left button may have ended the drag since this listener was registered;
      // then there is nothing left to complete.
      if (!group.state().resizing_ix) return;
      group.resize_completed(cx);
      cx.notify();
    });
  });
}

}  // namespace headless::resizable
