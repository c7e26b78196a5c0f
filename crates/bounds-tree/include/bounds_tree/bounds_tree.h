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
// array and linked by index, grown by two nodes per insertion; `clear` empties
// it for the next frame and keeps the memory. Each inner node keeps an upper
// bound of the orders below it, so the search skips subtrees that cannot raise
// the answer.
//
// An insertion walks down to the leaf whose enlargement costs least, searching
// every subtree it passes over, and pairs the new leaf with it. On the way
// back up, a node whose one subtree has grown more than kHeightSlack levels
// taller than the other is rotated, as dynamic bounding-volume trees do: a
// grandchild from the tall side moves up and the other joins the short side
// (of the two moves that leave the node within the slack, the one making the
// smaller box). Depth stays logarithmic even for rectangles that arrive in
// reading order, which turn a tree that is never rebalanced into a spine;
// the slack keeps most of the shape the costs chose, and with it the tight
// boxes of scattered rectangles. The answer never depends on the shape: it is
// one more than the highest order of the earlier rectangles that intersect.

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/detail/float.h"
#include "geometry/scaled_pixels.h"
#include "xlog/fatal.h"

namespace bounds_tree {

// A unit held in one float and ordered by the IEEE total order (Pixels, ScaledPixels).
template <typename U>
concept FloatUnit = std::constructible_from<U, float> && requires(U unit) {
  { unit.value } -> std::same_as<float&>;
};

// A box as the tree keeps it, its edges twice over. As keys of the IEEE total
// order (geometry/detail/float.h) — integers that compare as the edges do —
// for the intersection tests and for the boxes that must hold everything
// below them: both then run on plain integer compares and stay exact for
// every float, −0 and NaN included. And as floats, for the descent's costs,
// which only steer the tree's shape.
struct NodeBox {
  std::int32_t left_key;
  std::int32_t top_key;
  std::int32_t right_key;
  std::int32_t bottom_key;
  float left;
  float top;
  float right;
  float bottom;

  template <FloatUnit U>
  static NodeBox from(const geometry::Bounds<U>& bounds) {
    using geometry::detail::total_order_key;
    const float left = bounds.origin.x.value;
    const float top = bounds.origin.y.value;
    const float right = (bounds.origin.x + bounds.size.width).value;
    const float bottom = (bounds.origin.y + bounds.size.height).value;
    return {total_order_key(left), total_order_key(top), total_order_key(right), total_order_key(bottom),
            left,                  top,                  right,                  bottom};
  }

  // Bounds::intersects: each one's origin strictly before the other's far corner.
  bool intersects(const NodeBox& other) const {
    return left_key < other.right_key && other.left_key < right_key && top_key < other.bottom_key &&
           other.top_key < bottom_key;
  }

  // The smallest box holding both.
  NodeBox union_with(const NodeBox& other) const {
    return {std::min(left_key, other.left_key), std::min(top_key, other.top_key),
            std::max(right_key, other.right_key), std::max(bottom_key, other.bottom_key),
            std::min(left, other.left),         std::min(top, other.top),
            std::max(right, other.right),       std::max(bottom, other.bottom)};
  }

  // The cost of the union with `other`: its half perimeter.
  float cost_with(const NodeBox& other) const {
    return (std::max(right, other.right) - std::min(left, other.left)) +
           (std::max(bottom, other.bottom) - std::min(top, other.top));
  }

  template <FloatUnit U>
  geometry::Bounds<U> bounds() const {
    // The key mapping is its own inverse.
    const auto edge = [](std::int32_t key) {
      return std::bit_cast<float>(geometry::detail::total_order_key(std::bit_cast<float>(key)));
    };
    const float x = edge(left_key);
    const float y = edge(top_key);
    return {{U(x), U(y)}, {U(edge(right_key) - x), U(edge(bottom_key) - y)}};
  }
};

// A leaf (height 0) holds an inserted rectangle and its order; an inner node
// has two children.
template <FloatUnit U>
struct BoundsTreeNode {
  NodeBox box;               // a leaf's rectangle; an inner node's box covers both subtrees
  std::uint32_t order = 0;   // a leaf's order; an inner node's max_order, at least the highest below it
  std::uint32_t height = 0;  // 0 for a leaf; an inner node is one above its taller child
  std::uint32_t left = 0;    // an inner node's children
  std::uint32_t right = 0;

  bool is_leaf() const { return height == 0; }
  geometry::Bounds<U> bounds() const { return box.bounds<U>(); }
};

template <FloatUnit U>
class BoundsTree {
 public:
  using Bounds = geometry::Bounds<U>;
  using Node = BoundsTreeNode<U>;

  // How much taller one subtree may grow than its sibling before a rotation.
  // A tighter tree is shallower but breaks up more of the boxes the costs chose.
  static constexpr std::uint32_t kHeightSlack = 3;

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
  // `index` whose boxes intersect `box`.
  std::uint32_t find_max_ordering(std::uint32_t index, const NodeBox& box, std::uint32_t max_order);

  // Brings the inner node at `index`, one of whose children has grown more
  // than the slack taller than the other, back within it.
  void rotate(std::uint32_t index);

  // The inner node at `index` takes these children; its box, max_order and
  // height are computed from theirs.
  void join(std::uint32_t index, std::uint32_t left, std::uint32_t right);

  // The inner node at `index`, on the path of an insertion. Indices are the
  // tree's own, made as nodes are appended; a path leading anywhere else is
  // a fault of the tree itself.
  Node& inner_at(std::uint32_t index) {
    if (index >= nodes_.size() || nodes_[index].is_leaf()) {
      xlog::fatal("bounds tree node on the insertion path is not an inner node");
    }
    return nodes_[index];
  }

  std::optional<std::size_t> root_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> stack_;         // the inner nodes the current insertion walked through
  std::vector<std::uint32_t> search_stack_;  // the nodes find_max_ordering has still to visit
};

template <FloatUnit U>
std::uint32_t BoundsTree<U>::insert(const Bounds& new_bounds) {
  const NodeBox box = NodeBox::from(new_bounds);
  if (!root_) {
    nodes_.push_back({box, 1});
    root_ = 0;
    return 1;
  }

  // Down to the leaf that will become the new one's sibling, by the cheaper
  // enlargement (ties go right); the subtree not taken is searched for
  // overlaps on the way.
  std::uint32_t max_intersecting = 0;
  auto index = static_cast<std::uint32_t>(*root_);
  while (!nodes_[index].is_leaf()) {
    Node& node = nodes_[index];
    node.box = node.box.union_with(box);
    stack_.push_back(index);
    const bool left_is_cheaper = box.cost_with(nodes_[node.left].box) < box.cost_with(nodes_[node.right].box);
    const auto [descend, passed] = left_is_cheaper ? std::pair(node.left, node.right) : std::pair(node.right, node.left);
    // Most subtrees passed over lie elsewhere or hold only lower orders:
    // they are ruled out here, before a search is set up.
    const Node& passed_node = nodes_[passed];
    if (max_intersecting < passed_node.order && passed_node.box.intersects(box)) {
      max_intersecting =
          passed_node.is_leaf() ? passed_node.order : find_max_ordering(passed, box, max_intersecting);
    }
    index = descend;
  }

  const Node sibling = nodes_[index];
  if (sibling.box.intersects(box)) max_intersecting = std::max(max_intersecting, sibling.order);
  const std::uint32_t order = max_intersecting + 1;

  // The sibling and the new leaf become the two children of a new inner node
  // that takes the sibling's place.
  const auto new_leaf = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back({box, order});
  const auto new_parent = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back({sibling.box.union_with(box), std::max(sibling.order, order), 1, index, new_leaf});
  if (stack_.empty()) {
    root_ = new_parent;
  } else {
    Node& old_parent = inner_at(stack_.back());
    (old_parent.left == index ? old_parent.left : old_parent.right) = new_parent;
  }

  // Back up toward the root: the nodes on the path now hold the new order and
  // may have grown a level; one whose children's heights drifted too far
  // apart is rotated. A node keeps its index through a rotation, so the links
  // from the nodes above stay right. Once a node neither grew nor took a
  // higher order, the nodes above it are as they were: their boxes already
  // took the new rectangle on the way down.
  for (auto ancestor = stack_.rbegin(); ancestor != stack_.rend(); ++ancestor) {
    Node& node = inner_at(*ancestor);
    const bool raised = node.order < order;
    node.order = std::max(node.order, order);
    const std::uint32_t left_height = nodes_[node.left].height;
    const std::uint32_t right_height = nodes_[node.right].height;
    if (left_height > right_height + kHeightSlack || right_height > left_height + kHeightSlack) {
      rotate(*ancestor);
      continue;
    }
    const std::uint32_t height = 1 + std::max(left_height, right_height);
    if (!raised && height == node.height) break;
    node.height = height;
  }
  stack_.clear();
  return order;
}

template <FloatUnit U>
void BoundsTree<U>::rotate(std::uint32_t index) {
  const Node node = inner_at(index);
  const std::uint32_t left_height = nodes_[node.left].height;
  const std::uint32_t right_height = nodes_[node.right].height;

  // The tall child is an inner node. One of its children stays, now directly
  // under this node; the tall child's slot is reused for a node joining the
  // other with the short child, which keeps its side.
  const bool left_is_tall = left_height > right_height;
  const std::uint32_t tall = left_is_tall ? node.left : node.right;
  const std::uint32_t short_side = left_is_tall ? node.right : node.left;
  const Node grandparent = inner_at(tall);
  const Node short_node = nodes_[short_side];
  // Whether keeping `kept` up and joining `moved` with the short child leaves both within the slack.
  const auto balanced = [&](std::uint32_t kept, std::uint32_t moved) {
    const std::uint32_t joined = 1 + std::max(short_node.height, nodes_[moved].height);
    const std::uint32_t stays = nodes_[kept].height;
    return joined <= stays + kHeightSlack && stays <= joined + kHeightSlack;
  };
  const bool keeping_left_balances = balanced(grandparent.left, grandparent.right);
  const bool keeping_right_balances = balanced(grandparent.right, grandparent.left);
  const bool keep_left =
      keeping_left_balances && keeping_right_balances
          ? short_node.box.cost_with(nodes_[grandparent.right].box) < short_node.box.cost_with(nodes_[grandparent.left].box)
          : keeping_left_balances;
  const std::uint32_t kept = keep_left ? grandparent.left : grandparent.right;
  const std::uint32_t moved = keep_left ? grandparent.right : grandparent.left;
  if (left_is_tall) {
    join(tall, moved, short_side);
    join(index, kept, tall);
  } else {
    join(tall, short_side, moved);
    join(index, tall, kept);
  }
}

template <FloatUnit U>
void BoundsTree<U>::join(std::uint32_t index, std::uint32_t left, std::uint32_t right) {
  const Node& left_node = nodes_[left];
  const Node& right_node = nodes_[right];
  inner_at(index) = {left_node.box.union_with(right_node.box), std::max(left_node.order, right_node.order),
                     1 + std::max(left_node.height, right_node.height), left, right};
}

template <FloatUnit U>
std::uint32_t BoundsTree<U>::find_max_ordering(std::uint32_t index, const NodeBox& box, std::uint32_t max_order) {
  // Depth first, the child with the higher order first so the pruning by
  // order cuts in early; an explicit stack, as a tree can be deep.
  search_stack_.push_back(index);
  while (!search_stack_.empty()) {
    const Node& node = nodes_[search_stack_.back()];
    search_stack_.pop_back();
    if (node.is_leaf()) {
      if (node.box.intersects(box)) max_order = std::max(max_order, node.order);
      continue;
    }
    if (max_order >= node.order || !node.box.intersects(box)) continue;
    // Visited last is pushed first.
    if (nodes_[node.left].order > nodes_[node.right].order) {
      search_stack_.push_back(node.right);
      search_stack_.push_back(node.left);
    } else {
      search_stack_.push_back(node.left);
      search_stack_.push_back(node.right);
    }
  }
  return max_order;
}

extern template class BoundsTree<geometry::ScaledPixels>;

}  // namespace bounds_tree
