#pragma once

// ViewElement<V>: a view entity standing in an element tree. A handle
// Entity<V> of state that implements Render is accepted wherever an element
// is, and becomes one of these.
//
// - Its id is always View(entity id), so element state beneath it is keyed
//   under the view.
// - Laying it out renders the view: an update of the entity calls V::render
//   and turns the result into an AnyElement, which the later phases use; they
//   never render again. The view is therefore rendered once per frame that
//   lays it out, and recorded as read by that frame.
// - What the view rendered lays out, prepaints and paints with the view on
//   the window's rendered-view stack, whose top is the current view. The
//   render itself runs under the view around this one: the current view is
//   the one whose tree reached this handle. Prepaint also records the view
//   on its dispatch node, unless the view is already the innermost there.
// - Rendering leases the entity: a view laid out during an update of its own
//   entity stops the program ("cannot lease " + V's readable name + " while
//   it is already being updated"). V names itself (static type_name).
// - The element holds the handle strongly: a tree that contains a view keeps
//   it alive until the frame arena is cleared.
// - Every render is logged at trace level, as AnyViewElement's are
//   (any_view_element.h).
//
// The render is an Entity::update, defined in zuda/app/app_templates.h: code
// that turns a view entity into an element includes that header.

#include <optional>
#include <string_view>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "xstd/type_id.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/render.h"
#include "zuda/element/window_seam.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/entity/entity_id.h"

namespace zuda::element {

namespace detail {
// The trace line of a view's render: "render view=<type name> id=<entity id>".
void log_view_render(std::string_view view_type, entity::EntityId view);
}  // namespace detail

template <typename V>
class ViewElement {
  static_assert(Render<V>);
  static_assert(xstd::DeclaresTypeName<V>, "a view type declares its readable name: static type_name");

 public:
  using RequestLayoutState = AnyElement;  // what the view rendered this frame
  using PrepaintState = NoState;

  explicit ViewElement(entity::Entity<V> view) noexcept : view_(std::move(view)) {}

  const entity::Entity<V>& view() const noexcept { return view_; }

  std::optional<ElementId> element_id() const { return ElementId(view_.entity_id()); }

  LayoutRequest<AnyElement> request_layout(const UniqueElementId*, window::Window& window, app::App& app) {
    AnyElement rendered = render(window, app);
    const layout::LayoutId layout_id = window::rendered_view_stack(window).with_view(
        view_.entity_id(), [&] { return rendered.request_layout(window, app); });
    return {layout_id, std::move(rendered)};
  }

  NoState prepaint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, AnyElement& rendered,
                   window::Window& window, app::App& app) {
    window::set_view_id(window, view_.entity_id());
    // The focus handle the subtree may report is of no use to the view.
    window::rendered_view_stack(window).with_view(view_.entity_id(), [&] { rendered.prepaint(window, app); });
    return {};
  }

  void paint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, AnyElement& rendered, NoState&,
             window::Window& window, app::App& app) {
    window::rendered_view_stack(window).with_view(view_.entity_id(), [&] { rendered.paint(window, app); });
  }

 private:
  // Renders the view inside an update of its entity and places the result in
  // the frame arena.
  AnyElement render(window::Window& window, app::App& app) const {
    detail::log_view_render(xstd::type_name<V>(), view_.entity_id());
    return view_.update(app, [&](V& state, entity::Context<V>& cx) { return into_any_element(state.render(window, cx)); });
  }

  entity::Entity<V> view_;
};

template <typename V>
  requires Render<V>
struct IntoElementFor<entity::Entity<V>> {
  static ViewElement<V> into_element(entity::Entity<V>&& view) noexcept { return ViewElement<V>(std::move(view)); }
};

}  // namespace zuda::element
