#include "zuda/element/any_view_element.h"

#include "xlog/fatal.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/window_seam.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace zuda::element {
namespace {

using geometry::Bounds;
using geometry::Pixels;

// What a cached view last rendered under and where its output lies.
struct CachedViewState {
  Bounds<Pixels> bounds;
  Bounds<Pixels> content_mask;
  style::TextStyle text_style;
  entity::EntityIdSet accessed_entities;
  window::PrepaintRange prepaint_range;
  window::PaintRange paint_range;
};

// Coordinate by coordinate as floats: a fraction of a pixel differs, NaN never matches.
bool same_bounds(const Bounds<Pixels>& a, const Bounds<Pixels>& b) {
  return a.origin.x.value == b.origin.x.value && a.origin.y.value == b.origin.y.value &&
         a.size.width.value == b.size.width.value && a.size.height.value == b.size.height.value;
}

// Runs `f()` with the window's refreshing flag on, then puts it back.
template <typename F>
decltype(auto) refreshing(window::Window& window, F&& f) {
  const bool was = window.refreshing();
  window.set_refreshing(true);
  struct Restore {
    window::Window& window;
    bool was;
    ~Restore() { window.set_refreshing(was); }
  } restore{window, was};
  return f();
}

// What an uncached view rendered at request layout.
AnyElement& rendered_now(std::optional<AnyElement>& rendered) {
  if (!rendered) xlog::fatal("a view drawn without what it rendered");
  return *rendered;
}

}  // namespace

LayoutRequest<AnyViewElement::RequestLayoutState> AnyViewElement::request_layout(const UniqueElementId*,
                                                                                 window::Window& window,
                                                                                 app::App& app) {
  return window.with_rendered_view(view_.entity_id(), [&](window::Window& window) {
    if (const auto& cached_style = view_.cached_style()) {
      style::Style style;
      style.refine(*cached_style);
      return LayoutRequest<RequestLayoutState>{window.request_layout(style, std::nullopt, app), std::nullopt};
    }
    AnyElement rendered = view_.render(window, app);
    const layout::LayoutId layout_id = rendered.request_layout(window, app);
    return LayoutRequest<RequestLayoutState>{layout_id, std::move(rendered)};
  });
}

AnyViewElement::PrepaintState AnyViewElement::prepaint(const UniqueElementId* id, const Bounds<Pixels>& bounds,
                                                       RequestLayoutState& rendered, window::Window& window,
                                                       app::App& app) {
  window::set_view_id(window, view_.entity_id());
  return window.with_rendered_view(view_.entity_id(), [&](window::Window& window) -> PrepaintState {
    if (!view_.cached_style()) {
      // The focus handle the subtree may report is of no use to the view.
      (void)rendered_now(rendered).prepaint(window, app);
      return std::nullopt;
    }
    return window.with_element_state<CachedViewState>(*id, [&](std::optional<CachedViewState> state,
                                                              window::Window& window) {
      const style::TextStyle text_style = window.text_style();
      const Bounds<Pixels> content_mask = window.content_mask().bounds;
      if (state && same_bounds(state->bounds, bounds) && same_bounds(state->content_mask, content_mask) &&
          state->text_style == text_style && !window.is_view_dirty(view_.entity_id()) && !window.refreshing()) {
        const window::PrepaintMark start = window.prepaint_index();
        window.reuse_prepaint(state->prepaint_range);
        app.entity_manager().extend_accessed(state->accessed_entities);
        state->prepaint_range = {start, window.prepaint_index()};
        return std::pair<PrepaintState, CachedViewState>(std::nullopt, std::move(*state));
      }
      return refreshing(window, [&] {
        const window::PrepaintMark start = window.prepaint_index();
        auto [element, accessed] = app.detect_accessed_entities([&](app::App& app) {
          AnyElement element = view_.render(window, app);
          (void)element.layout_as_root(geometry::AvailableSpace::definite_size(bounds.size), window, app);
          window.with_absolute_element_offset(bounds.origin, [&] { (void)element.prepaint(window, app); });
          return element;
        });
        CachedViewState fresh{bounds, content_mask, text_style, std::move(accessed),
                              {start, window.prepaint_index()}, {}};
        return std::pair<PrepaintState, CachedViewState>(std::move(element), std::move(fresh));
      });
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
      if (!state) xlog::fatal("a cached view painted without its prepaint state");
      const window::PaintMark start = window.paint_index();
      if (rendered_at_prepaint) {
        refreshing(window, [&] { rendered_at_prepaint->paint(window, app); });
      } else {
        window.reuse_paint(state->paint_range);
      }
      state->paint_range = {start, window.paint_index()};
      return std::pair<NoState, CachedViewState>({}, std::move(*state));
    });
  });
}

}  // namespace zuda::element
