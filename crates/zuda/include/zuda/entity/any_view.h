#pragma once

// AnyView: an entity whose state renders, with its type erased: a strong
// handle and the render function of its state type. A window's root view is
// one. A view type renders with
//
//   void render(window::Window& window, Context<V>& cx);
//
// which runs inside an update of the entity, so everything it reads is
// recorded as read by the window that draws it.

#include <concepts>
#include <utility>

#include "xstd/type_id.h"
#include "zuda/entity/any_entity.h"
#include "zuda/entity/entity.h"
#include "zuda/forward.h"

namespace zuda::window {
class Window;
}

namespace zuda::entity {

template <typename V>
concept Render = requires(V& view, window::Window& window, Context<V>& cx) { view.render(window, cx); };

class AnyView {
 public:
  template <Render V>
  AnyView(Entity<V> view)  // NOLINT: a view entity is a view
      : entity_(std::move(view)), render_(&render_typed<V>) {}

  const AnyEntity& entity() const { return entity_; }
  EntityId entity_id() const { return entity_.entity_id(); }
  xstd::TypeId view_type() const { return entity_.type_id(); }

  void render(window::Window& window, app::App& app) const { render_(entity_, window, app); }

 private:
  using RenderFn = void (*)(const AnyEntity&, window::Window&, app::App&);

  // Defined in app.h, where App is complete.
  template <typename V>
  static void render_typed(const AnyEntity& entity, window::Window& window, app::App& app);

  AnyEntity entity_;
  RenderFn render_;
};

}  // namespace zuda::entity

// The render step needs the complete App and Context.
#include "zuda/app/app.h"

namespace zuda::entity {

template <typename V>
void AnyView::render_typed(const AnyEntity& entity, window::Window& window, app::App& app) {
  app.update_entity(*entity.downcast<V>(), [&](V& view, Context<V>& cx) { view.render(window, cx); });
}

}  // namespace zuda::entity
