#pragma once

// BoundsTree<U>: gives every primitive of a frame its draw order.
//
// The scene inserts the bounds of each primitive, and of each layer it
// opens, in painting sequence; the tree answers with one more than the
// highest order among the earlier rectangles that overlap the new one (1 when
// none does). Primitives that overlap nothing share low orders and can be
// batched together, while anything painted over something else is ordered
// after it. Rectangles that only touch along an edge do not overlap.
//
// It is a bounding-volume hierarchy of two-child inner nodes, all kept in one
// array and linked by index, grown by two nodes per insertion and never
// rebalanced; `clear` empties it for the next frame and keeps the memory.
// Each inner node keeps an upper bound of the orders below it, so the search
// skips subtrees that cannot raise the answer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/scaled_pixels.h"
#include "xlog/fatal.h"

namespace bounds_tree {

template <typename U>
struct BoundsTreeNode {
  struct Leaf {
    geometry::Bounds<U> bounds;
    std::uint32_t order;
  };
  struct Internal {
    std::size_t left;
    std::size_t right;
    geometry::Bounds<U> bounds;  // covers both subtrees
    std::uint32_t max_order;     // at least the highest order in both subtrees
  };

  std::variant<Leaf, Internal> kind;

  const geometry::Bounds<U>& bounds() const {
    return std::visit([](const auto& node) -> const geometry::Bounds<U>& { return node.bounds; }, kind);
  }
  // A leaf's order, an inner node's max_order.
  std::uint32_t order() const {
    if (const auto* leaf = std::get_if<Leaf>(&kind)) return leaf->order;
    return std::get<Internal>(kind).max_order;
  }
};

template <typename U>
class BoundsTree {
 public:
  using Bounds = geometry::Bounds<U>;
  using Node = BoundsTreeNode<U>;
  using Leaf = typename Node::Leaf;
  using Internal = typename Node::Internal;

  // Records a rectangle and returns its draw order, at least 1.
  std::uint32_t insert(const Bounds& new_bounds);

  // Empties the tree for a new frame, keeping the memory.
  void clear() {
    root_.reset();
    nodes_.clear();
    stack_.clear();
  }

  std::optional<std::size_t> root() const { return root_; }
  const std::vector<Node>& nodes() const { return nodes_; }

 private:
  // The larger of `max_order` and the highest order among the leaves under
  // `index` whose rectangles intersect `bounds`.
  std::uint32_t find_max_ordering(std::size_t index, const Bounds& bounds, std::uint32_t max_order);

  // Every index the tree uses is one it created; anything else is a fault of the tree itself.
  Node& node_at(std::size_t index) {
    if (index >= nodes_.size()) xlog::fatal("bounds tree node index out of range");
    return nodes_[index];
  }

  Internal& internal_at(std::size_t index) {
    auto* internal = std::get_if<Internal>(&node_at(index).kind);
    if (internal == nullptr) xlog::fatal("bounds tree node on the insertion path is not an inner node");
    return *internal;
  }

  std::optional<std::size_t> root_;
  std::vector<Node> nodes_;
  std::vector<std::size_t> stack_;         // the inner nodes the current insertion walked through
  std::vector<std::size_t> search_stack_;  // the nodes find_max_ordering has still to visit
};

namespace detail {

// The smallest rectangle holding both.
template <typename U>
geometry::Bounds<U> union_of(const geometry::Bounds<U>& a, const geometry::Bounds<U>& b) {
  const U left = std::min(a.origin.x, b.origin.x);
  const U top = std::min(a.origin.y, b.origin.y);
  const U right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
  const U bottom = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
  return {{left, top}, {right - left, bottom - top}};
}

// What growing a node to this size costs: its half perimeter.
template <typename U>
U cost(const geometry::Bounds<U>& bounds) {
  return bounds.size.width + bounds.size.height;
}

}  // namespace detail

template <typename U>
std::uint32_t BoundsTree<U>::insert(const Bounds& new_bounds) {
  if (!root_) {
    nodes_.push_back({Leaf{new_bounds, 1}});
    root_ = nodes_.size() - 1;
    return 1;
  }

  // Down to the leaf that will become the new one's sibling, by the cheaper
  // enlargement; the subtree not taken is searched for overlaps on the way.
  std::uint32_t max_intersecting = 0;
  std::size_t index = *root_;
  while (auto* internal = std::get_if<Internal>(&node_at(index).kind)) {
    internal->bounds = detail::union_of(internal->bounds, new_bounds);
    stack_.push_back(index);
    const U left_cost = detail::cost(detail::union_of(new_bounds, node_at(internal->left).bounds()));
    const U right_cost = detail::cost(detail::union_of(new_bounds, node_at(internal->right).bounds()));
    const auto [descend, search] = left_cost < right_cost ? std::pair(internal->left, internal->right)
                                                          : std::pair(internal->right, internal->left);
    max_intersecting = find_max_ordering(search, new_bounds, max_intersecting);
    index = descend;
  }

  const Leaf sibling = std::get<Leaf>(nodes_[index].kind);
  if (sibling.bounds.intersects(new_bounds)) max_intersecting = std::max(max_intersecting, sibling.order);
  const std::uint32_t order = max_intersecting + 1;

  // The sibling and the new leaf become the two children of a new inner node
  // that takes the sibling's place.
  const std::size_t new_leaf = nodes_.size();
  nodes_.push_back({Leaf{new_bounds, order}});
  const std::size_t new_parent = nodes_.size();
  nodes_.push_back({Internal{index, new_leaf, detail::union_of(sibling.bounds, new_bounds),
                             std::max(sibling.order, order)}});
  if (stack_.empty()) {
    root_ = new_parent;
  } else {
    Internal& old_parent = internal_at(stack_.back());
    (old_parent.left == index ? old_parent.left : old_parent.right) = new_parent;
  }

  // Orders never decrease toward the root: stop at the first that is high enough.
  for (auto ancestor = stack_.rbegin(); ancestor != stack_.rend(); ++ancestor) {
    Internal& node = internal_at(*ancestor);
    if (node.max_order >= order) break;
    node.max_order = order;
  }
  stack_.clear();
  return order;
}

template <typename U>
std::uint32_t BoundsTree<U>::find_max_ordering(std::size_t index, const Bounds& bounds, std::uint32_t max_order) {
  // Depth first, the child with the higher order first so the pruning by
  // order cuts in early; an explicit stack, as a tree grown in reading order
  // can be deep.
  search_stack_.push_back(index);
  while (!search_stack_.empty()) {
    const Node& node = node_at(search_stack_.back());
    search_stack_.pop_back();
    if (const auto* leaf = std::get_if<Leaf>(&node.kind)) {
      if (leaf->bounds.intersects(bounds)) max_order = std::max(max_order, leaf->order);
      continue;
    }
    const Internal& internal = std::get<Internal>(node.kind);
    if (!internal.bounds.intersects(bounds) || max_order >= internal.max_order) continue;
    // Visited last is pushed first.
    if (node_at(internal.left).order() > node_at(internal.right).order()) {
      search_stack_.push_back(internal.right);
      search_stack_.push_back(internal.left);
    } else {
      search_stack_.push_back(internal.left);
      search_stack_.push_back(internal.right);
    }
  }
  return max_order;
}

extern template class BoundsTree<geometry::ScaledPixels>;

}  // namespace bounds_tree
