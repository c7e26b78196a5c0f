#pragma once

// AnyView: an entity whose state renders (element::Render), with its type
// erased: a strong handle and the render function of its state type. A
// window's root view is one. Rendering runs inside an update of the entity,
// so everything the render reads is recorded as read by the window that
// draws it, and yields the view's element tree in the frame arena. The
// update is Entity::update, defined in zuda/app/app_templates.h: code that
// makes an AnyView of a view type includes that header, and code that
// makes one a child includes element/any_view_element.h.

#include <memory>
#include <utility>

#include "xstd/type_id.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/element/parental.h"  // every conversion into an element
#include "zuda/element/render.h"
#include "zuda/entity/any_entity.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"

namespace zuda::style {
class StyleRefinement;
}

namespace zuda::element {

class AnyView {
 public:
  template <Render V>
  AnyView(entity::Entity<V> view)  // NOLINT: a view entity is a view
      : entity_(std::move(view)), render_(&render_typed<V>) {
    static_assert(xstd::DeclaresTypeName<V>, "a view type declares its readable name: static type_name");
  }

  const entity::AnyEntity& entity() const { return entity_; }
  entity::EntityId entity_id() const { return entity_.entity_id(); }
  xstd::TypeId view_type() const { return entity_.type_id(); }

  AnyElement render(window::Window& window, app::App& app) const { return render_(entity_, window, app); }

  // A cached view stands in the layout as one leaf of `style` and replays
  // its last frame's output while nothing it depends on changed
  // (element/any_view_element.h). Copies share the style.
  AnyView cached(std::shared_ptr<const style::StyleRefinement> style) && {
    cached_style_ = std::move(style);
    return std::move(*this);
  }
  const std::shared_ptr<const style::StyleRefinement>& cached_style() const { return cached_style_; }

 private:
  using RenderFn = AnyElement (*)(const entity::AnyEntity&, window::Window&, app::App&);

  template <typename V>
  static AnyElement render_typed(const entity::AnyEntity& entity, window::Window& window, app::App& app);

  entity::AnyEntity entity_;
  RenderFn render_;
  std::shared_ptr<const style::StyleRefinement> cached_style_;
};

template <typename V>
AnyElement AnyView::render_typed(const entity::AnyEntity& entity, window::Window& window, app::App& app) {
  return entity.downcast<V>()->update(app, [&](V& view, entity::Context<V>& cx) {
    return into_any_element(view.render(window, cx));
  });
}

}  // namespace zuda::element
