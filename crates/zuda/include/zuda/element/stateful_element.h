#pragma once

// StatefulElement<E>: the element a Stateful builder returns once it has
// given E its id (the id lives in E itself). It adds nothing: its id, its
// two states and its four operations are E's, passed through unchanged, so
// a StatefulElement<E> takes part in every phase exactly as that E would,
// and one StatefulElement around another behaves as the inner one. It only
// marks, in the type, that the id has been given.
//
// Typed access answers StatefulElement<E>, not E.
//
// Builders: an E that names `template <typename Self> StatefulBuilders`
// gives its stateful form those builders as a base (the box gives the
// behaviour builders that need an id); any other E gives none.

#include <optional>
#include <type_traits>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/element/element.h"

namespace zuda::element {

namespace detail {
template <typename E, typename Self>
struct StatefulBuildersOf {};
template <typename E, typename Self>
  requires requires { typename E::template StatefulBuilders<Self>; }
struct StatefulBuildersOf<E, Self> : E::template StatefulBuilders<Self> {};
}  // namespace detail

template <Element E>
class StatefulElement : public detail::StatefulBuildersOf<E, StatefulElement<E>> {
 public:
  using RequestLayoutState = typename E::RequestLayoutState;
  using PrepaintState = typename E::PrepaintState;

  explicit StatefulElement(E element) noexcept(std::is_nothrow_move_constructible_v<E>)
      : element_(std::move(element)) {}

  // The element that was given the id, for builders that go on with it.
  E& element() noexcept { return element_; }
  const E& element() const noexcept { return element_; }

  std::optional<ElementId> element_id() const { return element_.element_id(); }

  LayoutRequest<RequestLayoutState> request_layout(const UniqueElementId* id, window::Window& window, app::App& app) {
    return element_.request_layout(id, window, app);
  }

  PrepaintState prepaint(const UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                         RequestLayoutState& request_layout_state, window::Window& window, app::App& app) {
    return element_.prepaint(id, bounds, request_layout_state, window, app);
  }

  void paint(const UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
             RequestLayoutState& request_layout_state, PrepaintState& prepaint_state, window::Window& window,
             app::App& app) {
    element_.paint(id, bounds, request_layout_state, prepaint_state, window, app);
  }

 private:
  E element_;
};

}  // namespace zuda::element
