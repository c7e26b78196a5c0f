#include "zuda/element/any_view_element.h"

#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/view.h"
#include "zuda/element/window_seam.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace zuda::element {
namespace {

using geometry::AvailableSpace;
using geometry::Bounds;
using geometry::Pixels;
using geometry::Size;

constexpr std::string_view kTarget = "zuda::element::any_view";

// Where a cached view's last prepaint and paint output lies, and what it
// was drawn under. Each range has the stamp of the frame it lies in.
struct Output {
  Bounds<Pixels> bounds;
  Bounds<Pixels> content_mask;
  style::TextStyle text_style;
  window::PrepaintRange prepaint_range;
  window::FrameStamp stamp;
  window::PaintRange paint_range;
  window::FrameStamp paint_stamp;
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

// Coordinate by coordinate as floats: a fraction of a pixel differs, NaN never matches.
bool same_bounds(const Bounds<Pixels>& a, const Bounds<Pixels>& b) {
  return a.origin.x.value == b.origin.x.value && a.origin.y.value == b.origin.y.value &&
         a.size.width.value == b.size.width.value && a.size.height.value == b.size.height.value;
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

// The cached views inside one that replays its prepaint range `replayed`
// (taken under `stamp`) from `to` on: their own ranges within it move with
// it, and lie in the frame being built from now on. Their paint ranges
// move when it replays its paint range.
void rebase_prepaint_inside(window::Window& window, const window::PrepaintRange& replayed,
                            const window::FrameStamp& stamp, const window::PrepaintMark& to) {
  window.for_each_state_used<CachedViewState>(
      replayed.start.accessed_element_states, replayed.end.accessed_element_states, [&](CachedViewState& inner) {
        if (inner.root_layout && inner.root_layout->stamp == stamp) {
          inner.root_layout->recorded = window::rebased(inner.root_layout->recorded, replayed.start, to);
          inner.root_layout->stamp = window.frame_stamp();
        }
        if (inner.output && inner.output->stamp == stamp) {
          inner.output->prepaint_range = window::rebased(inner.output->prepaint_range, replayed.start, to);
          inner.output->stamp = window.frame_stamp();
        }
      });
}

void rebase_paint_inside(window::Window& window, const window::PaintRange& replayed, const window::FrameStamp& stamp,
                         const window::PaintMark& to) {
  window.for_each_state_used<CachedViewState>(
      replayed.start.accessed_element_states, replayed.end.accessed_element_states, [&](CachedViewState& inner) {
        if (inner.output && inner.output->paint_stamp == stamp) {
          inner.output->paint_range = window::rebased(inner.output->paint_range, replayed.start, to);
          inner.output->paint_stamp = window.frame_stamp();
        }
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

}  // namespace

void detail::log_view_render(std::string_view view_type, entity::EntityId view) {
  XLOG_TRACE_T(kTarget, "render view={} id={}", view_type, view.as_u64());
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
          app.entity_manager().extend_accessed(kept.accessed_entities);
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
            Output{bounds, content_mask, text_style, {start, window.prepaint_index()}, window.frame_stamp(), {}, {}};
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
      const bool same_key = last && replayable(last->stamp, window) && replayable(last->paint_stamp, window) &&
                            same_bounds(last->bounds, bounds) && same_bounds(last->content_mask, content_mask) &&
                            last->text_style == text_style;
      if (same_key && !window.is_view_dirty(view) && !window.refreshing()) {
        const window::PrepaintMark start = window.prepaint_index();
        window.reuse_prepaint(last->prepaint_range);
        rebase_prepaint_inside(window, last->prepaint_range, last->stamp, start);
        app.entity_manager().extend_accessed(kept.accessed_entities);
        const window::PaintRange paint_range = last->paint_range;
        const window::FrameStamp paint_stamp = last->paint_stamp;
        record_output(start);
        // Replayed at paint, from what is then the rendered frame.
        kept.output->paint_range = paint_range;
        kept.output->paint_stamp = paint_stamp;
        return std::pair(PrepaintState{}, std::move(kept));
      }

      // Its layout stood in for it as a root this frame: the box of its
      // style around its content, at the size that layout found.
      const bool laid_out_as_root = kept.root_layout && kept.root_layout->stamp.draw == window.frame_stamp().draw;
      const bool refreshing = refreshes_inside(same_key, view, window);
      const window::PrepaintMark start = window.prepaint_index();
      auto [element, read] = app.entities_read_by([&](app::App& app) {
        return with_refreshing(window, refreshing, [&] {
          AnyElement element = render(view_, window, app);
          const auto space = AvailableSpace::definite_size(bounds.size);
          if (laid_out_as_root) {
            window::compute_layout(window, request_box(*cached_style, element, window, app), space, app);
          } else {
            (void)element.layout_as_root(space, window, app);
          }
          window.with_absolute_element_offset(bounds.origin, [&] { (void)element.prepaint(window, app); });
          return element;
        });
      });
      window.record_view_reads(view, read.own);
      kept.accessed_entities = std::move(read.all);
      record_output(start);
      return std::pair(PrepaintState{Rendered{std::move(element), refreshing}}, std::move(kept));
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
        with_refreshing(window, fresh->refreshing, [&] { fresh->element.paint(window, app); });
      } else {
        window.reuse_paint(state->output->paint_range);
        rebase_paint_inside(window, state->output->paint_range, state->output->paint_stamp, start);
      }
      state->output->paint_range = {start, window.paint_index()};
      state->output->paint_stamp = window.frame_stamp();
      return std::pair<NoState, CachedViewState>({}, std::move(*state));
    });
  });
}

}  // namespace zuda::element
