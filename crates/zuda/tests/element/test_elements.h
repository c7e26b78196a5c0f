#pragma once

// Element types for the element tests. Their phases need a window, which
// these tests never have: they are built, converted, nested and inspected.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "xstd/shared_string.h"
#include "zuda/arena/element_arena.h"
#include "zuda/element/parental.h"
#include "zuda/util/fluent_builder.h"

namespace zuda::element::tests {

using Bounds = geometry::Bounds<geometry::Pixels>;

// An element that holds others, as a box does.
class Box : public Parental<Box>, public util::FluentBuilder<Box> {
 public:
  using RequestLayoutState = NoState;
  using PrepaintState = NoState;

  Box() = default;
  explicit Box(std::string name) : name_(std::move(name)) {}

  template <typename Children>
  void extend(Children&& children) {
    append_children(children_, std::forward<Children>(children));
  }

  const std::string& name() const { return name_; }
  const ChildList& children_list() const { return children_; }

  std::optional<ElementId> element_id() const { return std::nullopt; }
  LayoutRequest<NoState> request_layout(const UniqueElementId*, window::Window&, app::App&) { return {}; }
  NoState prepaint(const UniqueElementId*, const Bounds&, NoState&, window::Window&, app::App&) { return {}; }
  void paint(const UniqueElementId*, const Bounds&, NoState&, NoState&, window::Window&, app::App&) {}

 private:
  std::string name_;
  ChildList children_;
};

// A one-shot component that renders into a box.
struct Badge {
  static constexpr std::string_view type_name = "zuda::element::tests::Badge";
  std::string label;
  Box render(window::Window&, app::App&) && { return Box(std::move(label)); }
};

// View state.
struct Sidebar {
  static constexpr std::string_view type_name = "zuda::element::tests::Sidebar";
  Box render(window::Window&, Context<Sidebar>&) { return Box("sidebar"); }
};

inline void clear_element_arena() {
  ELEMENT_ARENA.with_borrow_mut([](arena::Arena& arena) { arena.clear(); });
}

inline std::size_t element_arena_count() {
  return ELEMENT_ARENA.with_borrow_mut([](arena::Arena& arena) { return arena.value_count(); });
}

}  // namespace zuda::element::tests
