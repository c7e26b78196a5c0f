#include "zuda/element/any_view_element.h"

#include "element/cached_leaf.h"
#include "geometry/move.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/view.h"
#include "zuda/element/window_seam.h"
#include "zuda/style/style.h"
#include "zuda/window/output_record.h"
#include "zuda/window/window.h"

namespace zuda::element {
namespace {

using geometry::AvailableSpace;
using geometry::Bounds;
using geometry::Pixels;
using geometry::Size;

constexpr std::string_view kAnyViewElementLogTarget = "zuda::element::any_view";

// The view and the stacks a cached leaf was prepainted under, besides its
// bounds and content mask: its id is the element-id stack.
struct Placement {
  AnyView view;
  UniqueElementId id;
  std::vector<style::TextStyleRefinement> text_styles;
  Pixels rem_size;
  float opacity = 1.0f;
};

// Where a cached view's last prepaint and paint output lies, what it was
// drawn under, and how it is drawn again.
struct Output : window::OutputRecord {
  // Drawn as a leaf of its parent's layout: what draws it again alone, in
  // its place. None when laid out as a root (its content sizes it) or drawn
  // under an image cache (which is not kept).
  std::optional<Placement> placement;
  // Set when the prepaint range was replayed moved: the paint range
  // replays moved alike.
  std::optional<geometry::Move<Pixels>> paint_move;
};

// How a cached view last laid itself out as a root: for which space, style
// and text style, the size it took, and what the layout recorded.
struct RootLayout {
  Size<AvailableSpace> space;
  std::shared_ptr<const style::StyleRefinement> style;
  style::TextStyle text_style;
  Size<Pixels> size;
  window::PrepaintRange recorded;
  window::FrameStamp stamp;
};

struct CachedViewState {
  std::optional<RootLayout> root_layout;
  std::optional<Output> output;
  // What its last render read, layout and prepaint included, with what
  // the cached views inside it read: reported again when it replays.
  entity::EntityIdSet accessed_entities;
};

// Reports what a replayed view read as read by a nested recording, as its
// render did: so a view around it that renders now does not count it among
// its own reads, and the window knows it was read inside a cached view.
void report_replayed_reads(const entity::EntityIdSet& reads, app::App& app) {
  (void)app.entities_read_by([&](app::App& app) { app.entity_manager().extend_accessed(reads); });
}

AnyElement render(const AnyView& view, window::Window& window, app::App& app) {
  detail::log_view_render(view.view_type().name(), view.entity_id());
  return view.render(window, app);
}

// Runs `f()` with the window's refreshing flag on when `refreshing` is (it
// stays on when it was), then puts it back.
template <typename F>
decltype(auto) with_refreshing(window::Window& window, bool refreshing, F&& f) {
  const bool was = window.refreshing();
  window.set_refreshing(was || refreshing);
  struct Restore {
    window::Window& window;
    bool was;
    ~Restore() { window.set_refreshing(was); }
  } restore{window, was};
  return f();
}

// Whether the cached views inside a view that renders now must render too:
// always, unless it renders only because a view inside it was notified
// while what it was drawn under stayed the same.
bool refreshes_inside(bool same_key, entity::EntityId view, const window::Window& window) {
  return window.refreshing() || !same_key || window.is_view_notified(view);
}

// Whether output stamped `stamp` lies in the rendered frame, as it was left.
bool replayable(const window::FrameStamp& stamp, const window::Window& window) {
  return stamp == window.rendered_frame_stamp();
}

// Calls `f(OutputRecord&) -> bool` for each record of output whose key the
// rendered frame used at start..end of its keys, the cached views' and those
// other elements keep of their own; forgets one for which it returns false.
template <typename F>
void for_each_record_used(window::Window& window, std::size_t start, std::size_t end, F&& f) {
  window.for_each_state_used<CachedViewState>(start, end, [&](CachedViewState& state) {
    if (state.output && !std::invoke(f, static_cast<window::OutputRecord&>(*state.output))) state.output.reset();
  });
  window.for_each_state_used<window::KeptOutput>(start, end, [&](window::KeptOutput& kept) {
    if (kept.record && !std::invoke(f, *kept.record)) kept.record.reset();
  });
}

// The records inside a cached view that replays its prepaint range
// `replayed` (taken under `stamp`) from `to` on: their own ranges within it
// move with it, and lie in the frame being built from now on; when it
// replays moved, so do their places. Their paint ranges move when it
// replays its paint range.
void rebase_prepaint_inside(window::Window& window, const window::PrepaintRange& replayed,
                            const window::FrameStamp& stamp, const window::PrepaintMark& to,
                            const geometry::Move<Pixels>* move = nullptr) {
  const std::size_t start = replayed.start.accessed_element_states;
  const std::size_t end = replayed.end.accessed_element_states;
  window.for_each_state_used<CachedViewState>(start, end, [&](CachedViewState& inner) {
    if (inner.root_layout && inner.root_layout->stamp == stamp) {
      inner.root_layout->recorded = window::rebased(inner.root_layout->recorded, replayed.start, to);
      inner.root_layout->stamp = window.frame_stamp();
    }
  });
  for_each_record_used(window, start, end, [&](window::OutputRecord& record) {
    if (record.stamp != stamp) return true;
    record.prepaint_range = window::rebased(record.prepaint_range, replayed.start, to);
    record.stamp = window.frame_stamp();
    if (move) {
      record.bounds = move->moved(record.bounds);
      record.content_mask = move->mask(record.content_mask);
    }
    return true;
  });
}

void rebase_paint_inside(window::Window& window, const window::PaintRange& replayed, const window::FrameStamp& stamp,
                         const window::PaintMark& to) {
  for_each_record_used(window, replayed.start.accessed_element_states, replayed.end.accessed_element_states,
                       [&](window::OutputRecord& record) {
                         if (record.paint_stamp != stamp) return true;
                         record.paint_range = window::rebased(record.paint_range, replayed.start, to);
                         record.paint_stamp = window.frame_stamp();
                         return true;
                       });
}

// A node of `refinement` holding what the view rendered.
layout::LayoutId request_box(const style::StyleRefinement& refinement, AnyElement& content, window::Window& window,
                             app::App& app) {
  const layout::LayoutId child = content.request_layout(window, app);
  style::Style style;
  style.refine(refinement);
  return window.request_layout(style, child, app);
}

// A leaf of exactly `size`.
style::Style sized(Size<Pixels> size) {
  style::Style style;
  style.size = {geometry::Length(size.width), geometry::Length(size.height)};
  return style;
}

// What an uncached view rendered at request layout.
AnyElement& rendered_now(std::optional<AnyViewElement::Rendered>& rendered) {
  if (!rendered) xlog::fatal("a view drawn without what it rendered");
  return rendered->element;
}


// What painting read beyond what rendering read (`rendered`) counts as read
// around the view, by whatever draws it: the view's records are kept at
// prepaint, so these alone would not draw it again.
void report_paint_reads(const entity::EntityIdSet& painted, const entity::EntityIdSet& rendered, app::App& app) {
  entity::EntityIdSet beyond;
  for (const entity::EntityId id : painted) {
    if (!rendered.contains(id)) beyond.insert(id);
  }
  if (!beyond.empty()) app.entity_manager().extend_accessed(beyond);
}

// Renders `shown` afresh at `bounds` and prepaints what it rendered there,
// keeping in `kept` what it read and where its output lies. Laid out as a
// root this frame, it is the box of its style around its content, at the
// size that layout found; else a root of exactly its bounds.
AnyViewElement::Rendered render_at(const AnyView& shown, const Bounds<Pixels>& bounds,
                                   const Bounds<Pixels>& content_mask, bool laid_out_as_root, bool refreshing,
                                   CachedViewState& kept, window::Window& window, app::App& app) {
  const entity::EntityId view = shown.entity_id();
  const window::PrepaintMark start = window.prepaint_index();
  auto [element, read] = app.entities_read_by([&](app::App& app) {
    return with_refreshing(window, refreshing, [&] {
      AnyElement element = render(shown, window, app);
      const auto space = AvailableSpace::definite_size(bounds.size);
      if (laid_out_as_root) {
        window::compute_layout(window, request_box(*shown.cached_style(), element, window, app), space, app);
      } else {
        (void)element.layout_as_root(space, window, app);
      }
      window.with_absolute_element_offset(bounds.origin, [&] { (void)element.prepaint(window, app); });
      return element;
    });
  });
  window.record_view_reads(view, read.own);
  kept.accessed_entities = std::move(read.all);
  kept.output = Output{
      {bounds, content_mask, window.text_style(), {start, window.prepaint_index()}, window.frame_stamp(), {}, {}},
      std::nullopt,
      std::nullopt};
  return AnyViewElement::Rendered{std::move(element), refreshing};
}


// The element-id stack whose whole path is `id`.
ElementIdStack stack_of(const UniqueElementId& id) {
  ElementIdStack stack;
  for (const ElementId& each : id.ids()) stack.push(each);
  return stack;
}

// Runs `f()` under the stacks `placement` was drawn under, with the
// content mask `mask`, from empty stacks; empties them after.
template <typename F>
void under_placement(window::Window& window, const Placement& placement, const Bounds<Pixels>& mask, F&& f) {
  window::PaintContext& paint = window.paint_context();
  paint.restore_element_id_stack(stack_of(placement.id));
  paint.restore_text_styles(placement.text_styles);
  struct Clear {
    window::PaintContext& paint;
    ~Clear() { paint.clear_stacks(); }
  } clear{paint};
  const std::optional<Pixels> rem_size =
      placement.rem_size == paint.root_rem_size() ? std::nullopt : std::optional<Pixels>(placement.rem_size);
  paint.with_rem_size(rem_size, [&] {
    paint.with_element_opacity(placement.opacity, [&] {
      paint.with_content_mask(hitbox::ContentMask{mask}, [&] { std::invoke(std::forward<F>(f)); });
    });
  });
}

}  // namespace

void detail::log_view_render(std::string_view view_type, entity::EntityId view) {
  XLOG_TRACE_T(kAnyViewElementLogTarget, "render view={} id={}", view_type, view.as_u64());
}

LayoutRequest<AnyViewElement::RequestLayoutState> AnyViewElement::request_layout(const UniqueElementId*,
                                                                                 window::Window& window,
                                                                                 app::App& app) {
  return window.with_rendered_view(view_.entity_id(), [&](window::Window& window) {
    if (const auto& cached_style = view_.cached_style()) {
      style::Style style;
      style.refine(*cached_style);
      return LayoutRequest<RequestLayoutState>{window.request_layout(style, std::nullopt, app), std::nullopt};
    }
    AnyElement rendered = render(view_, window, app);
    const layout::LayoutId layout_id = rendered.request_layout(window, app);
    return LayoutRequest<RequestLayoutState>{layout_id, Rendered{std::move(rendered)}};
  });
}

LayoutRequest<AnyViewElement::RequestLayoutState> AnyViewElement::layout_as_root(const UniqueElementId* id,
                                                                                 Size<AvailableSpace> space,
                                                                                 window::Window& window,
                                                                                 app::App& app) {
  const std::shared_ptr<const style::StyleRefinement>& cached_style = view_.cached_style();
  if (!cached_style) {
    LayoutRequest<RequestLayoutState> request = request_layout(id, window, app);
    window::compute_layout(window, request.layout_id, space, app);
    return request;
  }
  const entity::EntityId view = view_.entity_id();
  return window.with_rendered_view(view, [&](window::Window& window) {
    return window.with_element_state<CachedViewState>(*id, [&](std::optional<CachedViewState> state,
                                                              window::Window& window) {
      CachedViewState kept = state ? std::move(*state) : CachedViewState{};
      const style::TextStyle text_style = window.text_style();
      RootLayout* last = kept.root_layout ? &*kept.root_layout : nullptr;
      // Laid out earlier in this frame (a list measures before it shows),
      // or in the rendered frame.
      const bool same_key = last &&
                            (last->stamp == window.frame_stamp() || replayable(last->stamp, window)) &&
                            last->space == space && *last->style == *cached_style && last->text_style == text_style;
      if (same_key && !window.is_view_dirty(view) && !window.refreshing()) {
        if (last->stamp != window.frame_stamp()) {
          // What the layout recorded (element-state keys, line layouts) carries over.
          const window::PrepaintMark start = window.prepaint_index();
          window.reuse_prepaint(last->recorded);
          rebase_prepaint_inside(window, last->recorded, last->stamp, start);
          last->recorded = {start, window.prepaint_index()};
          last->stamp = window.frame_stamp();
          report_replayed_reads(kept.accessed_entities, app);
        }
        const layout::LayoutId leaf = window.request_layout(sized(last->size), std::nullopt, app);
        window::compute_layout(window, leaf, space, app);
        return std::pair(LayoutRequest<RequestLayoutState>{leaf, std::nullopt}, std::move(kept));
      }

      const bool refreshing = refreshes_inside(same_key, view, window);
      const window::PrepaintMark start = window.prepaint_index();
      auto [laid_out, read] = app.entities_read_by([&](app::App& app) {
        return with_refreshing(window, refreshing, [&] {
          AnyElement content = render(view_, window, app);
          const layout::LayoutId box = request_box(*cached_style, content, window, app);
          window::compute_layout(window, box, space, app);
          return std::pair(box, std::move(content));
        });
      });
      auto& [box, content] = laid_out;
      window.record_view_reads(view, read.own);
      kept.root_layout = RootLayout{space,
                                    cached_style,
                                    text_style,
                                    window::layout_bounds(window, box).size,
                                    {start, window.prepaint_index()},
                                    window.frame_stamp()};
      kept.accessed_entities = std::move(read.all);
      return std::pair(LayoutRequest<RequestLayoutState>{box, Rendered{std::move(content), refreshing}},
                       std::move(kept));
    });
  });
}

AnyViewElement::PrepaintState AnyViewElement::prepaint(const UniqueElementId* id, const Bounds<Pixels>& bounds,
                                                       RequestLayoutState& rendered, window::Window& window,
                                                       app::App& app) {
  const entity::EntityId view = view_.entity_id();
  window::set_view_id(window, view);
  return window.with_rendered_view(view, [&](window::Window& window) -> PrepaintState {
    const std::shared_ptr<const style::StyleRefinement>& cached_style = view_.cached_style();
    if (!cached_style) {
      // The focus handle the subtree may report is of no use to the view.
      (void)rendered_now(rendered).prepaint(window, app);
      return std::nullopt;
    }
    return window.with_element_state<CachedViewState>(*id, [&](std::optional<CachedViewState> state,
                                                              window::Window& window) {
      CachedViewState kept = state ? std::move(*state) : CachedViewState{};
      const style::TextStyle text_style = window.text_style();
      const Bounds<Pixels> content_mask = window.content_mask().bounds;
      const auto record_output = [&](const window::PrepaintMark& start) {
        kept.output =
            Output{{bounds, content_mask, text_style, {start, window.prepaint_index()}, window.frame_stamp(), {}, {}},
                   std::nullopt,
                   std::nullopt};
      };

      if (rendered) {
        // Laid out afresh as a root in this frame: prepaint what it rendered.
        const window::PrepaintMark start = window.prepaint_index();
        auto [ignored, read] = app.entities_read_by([&](app::App& app) {
          return with_refreshing(window, rendered->refreshing, [&] { return rendered->element.prepaint(window, app); });
        });
        window.record_view_reads(view, read.own);
        kept.accessed_entities.insert(read.all.begin(), read.all.end());
        record_output(start);
        return std::pair(PrepaintState{}, std::move(kept));
      }

      const Output* last = kept.output ? &*kept.output : nullptr;
      const bool same_key =
          last && last->replays_under(bounds, content_mask, text_style, window.rendered_frame_stamp());
      // Only moved: the same output at its new place, when all of it stays whole there.
      const bool unchanged_inside = !window.is_view_dirty(view) && !window.refreshing();
      const std::optional<geometry::Move<Pixels>> move =
          same_key || !unchanged_inside || !last || !replayable(last->stamp, window) ||
                  !replayable(last->paint_stamp, window)
              ? std::nullopt
              : zuda::window::moved_output(*last, bounds, content_mask, text_style, window);
      if ((same_key || move) && unchanged_inside) {
        const window::PrepaintMark start = window.prepaint_index();
        if (move) {
          window.reuse_prepaint(last->prepaint_range, *move);
        } else {
          window.reuse_prepaint(last->prepaint_range);
        }
        rebase_prepaint_inside(window, last->prepaint_range, last->stamp, start, move ? &*move : nullptr);
        report_replayed_reads(kept.accessed_entities, app);
        const window::PaintRange paint_range = last->paint_range;
        const window::FrameStamp paint_stamp = last->paint_stamp;
        std::optional<Placement> placement = std::move(kept.output->placement);
        record_output(start);
        // Replayed at paint, from what is then the rendered frame.
        kept.output->paint_range = paint_range;
        kept.output->paint_stamp = paint_stamp;
        kept.output->paint_move = move;
        kept.output->placement = std::move(placement);
        return std::pair(PrepaintState{}, std::move(kept));
      }

      // Its layout stood in for it as a root this frame: the box of its
      // style around its content, at the size that layout found.
      const bool laid_out_as_root = kept.root_layout && kept.root_layout->stamp.draw == window.frame_stamp().draw;
      std::optional<Placement> placement;
      if (!laid_out_as_root && window.paint_context().image_cache() == nullptr) {
        const std::span<const style::TextStyleRefinement> styles = window.paint_context().text_style_stack();
        placement = Placement{view_, *id, {styles.begin(), styles.end()}, window.rem_size(),
                              window.paint_context().element_opacity()};
      }
      Rendered fresh = render_at(view_, bounds, content_mask, laid_out_as_root, refreshes_inside(same_key, view, window),
                                 kept, window, app);
      kept.output->placement = std::move(placement);
      return std::pair(PrepaintState{std::move(fresh)}, std::move(kept));
    });
  });
}


void AnyViewElement::paint(const UniqueElementId* id, const Bounds<Pixels>&, RequestLayoutState& rendered,
                           PrepaintState& rendered_at_prepaint, window::Window& window, app::App& app) {
  window.with_rendered_view(view_.entity_id(), [&](window::Window& window) {
    if (!view_.cached_style()) {
      rendered_now(rendered).paint(window, app);
      return;
    }
    window.with_element_state<CachedViewState>(*id, [&](std::optional<CachedViewState> state, window::Window& window) {
      if (!state || !state->output) xlog::fatal("a cached view painted without its prepaint state");
      const window::PaintMark start = window.paint_index();
      Rendered* fresh = rendered_at_prepaint ? &*rendered_at_prepaint : rendered ? &*rendered : nullptr;
      if (fresh) {
        const entity::EntityManager::Recorded read = app.entities_read_by([&](app::App& app) {
          with_refreshing(window, fresh->refreshing, [&] { fresh->element.paint(window, app); });
        });
        report_paint_reads(read.own, state->accessed_entities, app);
      } else if (const std::optional<geometry::Move<Pixels>>& move = state->output->paint_move) {
        window.reuse_paint(state->output->paint_range, *move);
        rebase_paint_inside(window, state->output->paint_range, state->output->paint_stamp, start);
      } else {
        window.reuse_paint(state->output->paint_range);
        rebase_paint_inside(window, state->output->paint_range, state->output->paint_stamp, start);
      }
      state->output->paint_range = {start, window.paint_index()};
      state->output->paint_stamp = window.frame_stamp();
      state->output->paint_move.reset();
      return std::pair<NoState, CachedViewState>({}, std::move(*state));
    });
  });
}

std::vector<CachedLeaf> cached_leaves(window::Window& window, std::size_t start, std::size_t end) {
  std::vector<CachedLeaf> leaves;
  window.for_each_state_used<CachedViewState>(start, end, [&](const CachedViewState& state) {
    if (!state.output || !state.output->placement) return;
    const Output& output = *state.output;
    if (!replayable(output.stamp, window) || !replayable(output.paint_stamp, window)) return;
    leaves.push_back(
        {output.placement->view.entity_id(), output.placement->id, output.prepaint_range, output.paint_range});
  });
  return leaves;
}

RedrawnLeaf prepaint_leaf_again(const CachedLeaf& leaf, window::Window& window, app::App& app) {
  const std::optional<dispatch::NodeIndex> node = window.next_frame().dispatch_tree.active_node();
  if (!node) xlog::fatal("a cached leaf drawn again without its dispatch node");
  const window::PrepaintMark start = window.prepaint_index();
  std::optional<AnyViewElement::Rendered> rendered;
  window.with_rendered_view(leaf.view, [&](window::Window& window) {
    window.with_element_state<CachedViewState>(leaf.id, [&](std::optional<CachedViewState> state,
                                                           window::Window& window) {
      if (!state || !state->output || !state->output->placement) {
        xlog::fatal("a cached leaf drawn again without its placement");
      }
      CachedViewState kept = std::move(*state);
      Placement placement = std::move(*kept.output->placement);
      const Bounds<Pixels> bounds = kept.output->bounds;
      const Bounds<Pixels> mask = kept.output->content_mask;
      under_placement(window, placement, mask, [&] {
        const bool refreshing = window.refreshing() || window.is_view_notified(leaf.view);
        rendered = render_at(placement.view, bounds, mask, false, refreshing, kept, window, app);
      });
      kept.output->placement = std::move(placement);
      return std::pair(NoState{}, std::move(kept));
    });
  });
  return RedrawnLeaf{leaf, std::move(*rendered), *node, {start, window.prepaint_index()}, {}};
}

void paint_leaf_again(RedrawnLeaf& redrawn, window::Window& window, app::App& app) {
  const window::PaintMark painted_from = window.paint_index();
  window.with_rendered_view(redrawn.leaf.view, [&](window::Window& window) {
    window.with_element_state<CachedViewState>(redrawn.leaf.id, [&](std::optional<CachedViewState> state,
                                                                   window::Window& window) {
      if (!state || !state->output || !state->output->placement) {
        xlog::fatal("a cached leaf painted again without its prepaint state");
      }
      CachedViewState kept = std::move(*state);
      Output& output = *kept.output;
      under_placement(window, *output.placement, output.content_mask, [&] {
        window::set_active_dispatch_node(window, redrawn.node);
        const window::PaintMark start = window.paint_index();
        const entity::EntityManager::Recorded read = app.entities_read_by([&](app::App& app) {
          with_refreshing(window, redrawn.rendered.refreshing, [&] { redrawn.rendered.element.paint(window, app); });
        });
        report_paint_reads(read.own, kept.accessed_entities, app);
        output.paint_range = {start, window.paint_index()};
        output.paint_stamp = window.frame_stamp();
      });
      return std::pair(NoState{}, std::move(kept));
    });
  });
  redrawn.painted = {painted_from, window.paint_index()};
}

void move_replayed_cached_views(window::Window& window, std::size_t start, std::size_t end,
                                const MovedRecords& moved) {
  const window::FrameStamp rendered = window.rendered_frame_stamp();
  const window::FrameStamp now = window.frame_stamp();
  window.for_each_state_used<CachedViewState>(start, end, [&](CachedViewState& state) {
    if (state.root_layout && state.root_layout->stamp == rendered) {
      if (const std::optional<window::PrepaintRange> recorded = moved.prepaint(state.root_layout->recorded)) {
        state.root_layout->recorded = *recorded;
        state.root_layout->stamp = now;
      } else {
        state.root_layout.reset();
      }
    }
  });
  for_each_record_used(window, start, end, [&](window::OutputRecord& record) {
    if (record.stamp != rendered || record.paint_stamp != rendered) return true;
    const std::optional<window::PrepaintRange> prepainted = moved.prepaint(record.prepaint_range);
    const std::optional<window::PaintRange> painted = moved.paint(record.paint_range, record.prepaint_range);
    if (!prepainted || !painted) return false;
    record.prepaint_range = *prepainted;
    record.paint_range = *painted;
    record.stamp = record.paint_stamp = now;
    return true;
  });
}

}  // namespace zuda::element
