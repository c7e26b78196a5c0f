#pragma once

// UniqueElementId: the ids on the window's element-id stack from the root
// down to an element, its own id last. The phase machine builds one each time
// an element with an id requests layout; the window keys state that an
// element keeps across frames by it (together with the state's type).
//
// The list is immutable and shared: copies count a reference, never copy
// ids. Two unique ids are equal when their lists have the same length and
// equal members in order; hashing agrees.
//
// Debug text: `UniqueElementId([View(EntityId(1v1)), Name("row")])`.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zuda/element/element_id.h"

namespace zuda::element {

class UniqueElementId {
 public:
  // An empty path.
  UniqueElementId() = default;
  explicit UniqueElementId(std::vector<ElementId> ids)
      : ids_(std::make_shared<const std::vector<ElementId>>(std::move(ids))) {}

  std::span<const ElementId> ids() const noexcept {
    if (ids_ == nullptr) return {};
    return *ids_;
  }

  friend bool operator==(const UniqueElementId& a, const UniqueElementId& b);

  std::size_t hash() const noexcept;

  std::string debug_text() const;

 private:
  std::shared_ptr<const std::vector<ElementId>> ids_;
};

}  // namespace zuda::element

template <>
struct std::hash<zuda::element::UniqueElementId> {
  std::size_t operator()(const zuda::element::UniqueElementId& id) const noexcept { return id.hash(); }
};
