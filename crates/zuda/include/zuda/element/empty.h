#pragma once

// Empty: the element that stands where there is nothing to show. It takes no
// room (its node is not displayed) and draws nothing. It is a view too: an
// entity of Empty shows nothing.

#include <optional>
#include <string_view>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/element/element.h"
#include "zuda/Forward.h"

namespace zuda::element {

class Empty {
 public:
  using RequestLayoutState = NoState;
  using PrepaintState = NoState;
  static constexpr std::string_view type_name = "zuda::components::empty::Empty";

  Empty render(window::Window&, entity::Context<Empty>&) const { return {}; }

  std::optional<ElementId> element_id() const { return std::nullopt; }
  LayoutRequest<NoState> request_layout(const UniqueElementId* id, window::Window& window, app::App& app);
  NoState prepaint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, NoState&, window::Window&,
                   app::App&) {
    return {};
  }
  void paint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, NoState&, NoState&, window::Window&,
             app::App&) {}
};

}  // namespace zuda::element
