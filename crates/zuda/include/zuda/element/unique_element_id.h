#pragma once

// UniqueElementId: the ids on the window's element-id stack from the root
// down to an element, its own id last. The phase machine builds one each time
// an element with an id requests layout; the window keys state that an
// element keeps across frames by it (together with the state's type).
//
// The list is immutable and shared: copies count a reference, never copy
// ids. Two unique ids are equal when their lists have the same length and
// equal members in order; hashing agrees. The hash is computed once, with
// the list: a frame looks every kept state up by it several times.
//
// Debug text: `UniqueElementId([View(EntityId(1v1)), Name("row")])`.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <typeindex>  // std::hash, without the rest of <functional>
#include <vector>

#include "zuda/element/element_id.h"

namespace zuda::element {

class UniqueElementId {
 public:
  // An empty path.
  UniqueElementId() = default;
  explicit UniqueElementId(std::vector<ElementId> ids);

  std::span<const ElementId> ids() const noexcept {
    if (path_ == nullptr) return {};
    return path_->ids;
  }

  friend bool operator==(const UniqueElementId& a, const UniqueElementId& b);

  std::size_t hash() const noexcept { return path_ == nullptr ? hash_of({}) : path_->hash; }

  std::string debug_text() const;

 private:
  struct Path {
    std::vector<ElementId> ids;
    std::size_t hash = 0;
  };
  static std::size_t hash_of(std::span<const ElementId> ids) noexcept;

  std::shared_ptr<const Path> path_;
};

}  // namespace zuda::element

template <>
struct std::hash<zuda::element::UniqueElementId> {
  std::size_t operator()(const zuda::element::UniqueElementId& id) const noexcept { return id.hash(); }
};
