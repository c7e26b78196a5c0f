#include "headless/resizable/resizable.h"

#include <memory>
#include <utility>

#include "geometry/length.h"
#include "headless/resizable/resizable_group.h"
#include "headless/resizable/resizable_handle.h"
#include "xlog/fatal.h"
#include "xstd/unique_function.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/canvas.h"
#include "zuda/window/window.h"

namespace headless::resizable {

namespace {

using geometry::Pixels;

// The drag start of the handle before panel `ix + 1`: the group resizes
// panel `ix` from now on (no notification: the drag's own redraw shows it).
ResizableHandle::DragStart drag_start(zuda::entity::WeakEntity<ResizableGroup> group, std::size_t ix) {
  return std::make_shared<xstd::UniqueFunction<zuda::entity::Entity<ResizableDrag>(
      const ResizableDrag&, geometry::Point<Pixels>, zuda::window::Window&, zuda::app::App&)>>(
      [group = std::move(group), ix](const ResizableDrag&, geometry::Point<Pixels>, zuda::window::Window&,
                                     zuda::app::App& app) {
        app.stop_propagation();
        (void)group.update(app, [&](ResizableGroup& owner, zuda::entity::Context<ResizableGroup>&) {
          owner.state_mut().resizing_ix = ix;
        });
        return app.new_entity<ResizableDrag>([](zuda::entity::Context<ResizableDrag>&) { return ResizableDrag{}; });
      });
}

}  // namespace

zuda::components::Div Resizable::render(zuda::window::Window&, zuda::app::App& app) && {
  if (!state_.group) xlog::fatal("resizable must have resizable group state entity");
  const std::optional<zuda::entity::Entity<ResizableGroup>> group = state_.group->upgrade();
  if (!group) return zuda::components::div();
  const ResizableGroupState& group_state = group->read(app).state();
  const std::size_t ix = state_.index;
  if (ix >= group_state.panels.size()) xlog::fatal("resizable group state entity resizable");
  const std::optional<Pixels> recorded = group_state.panels[ix].size;
  const bool horizontal = geometry::is_horizontal(state_.axis);
  const Pixels min = state_.min;
  const Pixels max = effective_max(min, state_.max);

  zuda::components::Div panel = zuda::components::div();
  panel.interactivity().element_id = zuda::element::ElementId("Resizable", ix);
  zuda::style::StyleRefinement& style = panel.style();
  style.display = xlayout::Display::Flex;
  style.flex_grow = 1.0f;
  style.size.width = geometry::Length(geometry::relative(1.0f));
  style.size.height = geometry::Length(geometry::relative(1.0f));
  style.position = xlayout::Position::Relative;
  panel.refine_style_(state_.style);

  // The group's sizes override the panel's own style along the axis.
  if (horizontal) {
    style.min_size.width = geometry::Length(min);
    style.max_size.width = geometry::Length(max);
  } else {
    style.min_size.height = geometry::Length(min);
    style.max_size.height = geometry::Length(max);
  }
  if (state_.initial_size) {
    style.flex_grow = 0.0f;
    style.flex_shrink = 0.0f;
    style.flex_basis = geometry::Length(*state_.initial_size);
  } else {
    style.flex_shrink = 1.0f;
  }
  if (recorded) style.flex_basis = geometry::Length(*recorded);

  // Every frame the panel tells the group where it was laid out. Only a
  // change is news: the group renders again for it (its flex basis), while
  // a frame that laid the panel out as before leaves the group, and all it
  // holds, to replay.
  zuda::components::Canvas<bool> recorder = zuda::components::canvas<bool>(
      [group = *state_.group, ix, axis = state_.axis, min, max](const geometry::Bounds<Pixels>& bounds,
                                                                zuda::window::Window&, zuda::app::App& app) {
        (void)group.update(app, [&](ResizableGroup& owner, zuda::entity::Context<ResizableGroup>& cx) {
          ResizableGroupState& state = owner.state_mut();
          if (ix >= state.panels.size() || ix >= state.sizes.size()) return;
          const Pixels extent = geometry::is_horizontal(axis) ? bounds.size.width : bounds.size.height;
          const ResizablePanelRecord record{extent, min, max, bounds};
          if (state.sizes[ix] == extent && state.panels[ix] == record) return;
          state.sizes[ix] = extent;
          state.panels[ix] = record;
          cx.notify();
        });
        return true;
      },
      nullptr);
  recorder.style().position = xlayout::Position::Absolute;
  recorder.size_full_();
  panel.child_(std::move(recorder));
  panel.extend(std::move(state_.children));
  if (ix > 0) {
    panel.child_(ResizableHandle(zuda::element::ElementId("ResizableHandle", ix - 1), state_.axis,
                                 drag_start(*state_.group, ix - 1)));
  }
  return panel;
}

}  // namespace headless::resizable
