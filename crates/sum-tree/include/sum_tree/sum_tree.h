#pragma once

// SumTree<T>: an ordered sequence of items kept in a B-tree whose nodes also
// store the summary of everything below them (a length in bytes, a count of
// lines, a total height). Cursors use the summaries to seek to a position in
// any dimension in logarithmic time; appending works on whole trees.
//
// A tree is a value with shared structure: copying one is cheap, the copies
// share their nodes, and a change copies only the nodes on its path that are
// still shared (copy on write). A tree must not be changed on one thread
// while it is copied on another; shared nodes themselves are never changed,
// so copies and cursors may be read on any number of threads.
//
//   SumTree<Chunk> chunks = SumTree<Chunk>::from_items(pieces);
//   auto cursor = chunks.cursor<std::size_t>();
//   cursor.seek(offset, Bias::Right);

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <memory>
#include <ranges>
#include <span>
#include <utility>
#include <vector>

#include "sum_tree/cursor.h"
#include "sum_tree/node.h"
#include "xlog/fatal.h"

namespace sum_tree {

template <Item T>
class SumTree {
  using Node = detail::Node<T>;
  using NodePtr = typename Node::Ptr;

 public:
  using Summary = SummaryOf<T>;

  SumTree() = default;

  // Builds a balanced tree from the items in order.
  template <std::ranges::sized_range R>
    requires std::constructible_from<T, std::ranges::range_reference_t<R>>
  static SumTree from_items(R&& items) {
    auto item = std::ranges::begin(items);
    std::vector<NodePtr> level;
    for_each_even_group(std::ranges::size(items), [&](std::size_t count) {
      auto leaf = std::make_shared<Node>();
      leaf->items.reserve(count);
      leaf->child_summaries.reserve(count);
      for (std::size_t i = 0; i < count; ++i, ++item) {
        leaf->items.emplace_back(*item);
        leaf->child_summaries.push_back(leaf->items.back().summary());
      }
      leaf->summary = detail::sum<Summary>(leaf->child_summaries);
      level.push_back(std::move(leaf));
    });
    while (level.size() > 1) {
      std::vector<NodePtr> parents;
      auto child = level.begin();
      for_each_even_group(level.size(), [&](std::size_t count) {
        parents.push_back(make_inner(std::span(child, count)));
        child += static_cast<std::ptrdiff_t>(count);
      });
      level = std::move(parents);
    }
    return level.empty() ? SumTree() : SumTree(std::move(level.front()));
  }

  bool is_empty() const { return root_ == nullptr; }

  // The summary of all items.
  Summary summary() const { return root_ ? root_->summary : Summary{}; }

  // The last item; null when the tree is empty.
  const T* last() const {
    if (!root_) return nullptr;
    const Node* node = root_.get();
    while (!node->is_leaf()) node = node->children.back().get();
    return &node->items.back();
  }

  void push(T item) {
    auto leaf = std::make_shared<Node>();
    leaf->summary = item.summary();
    leaf->child_summaries.push_back(leaf->summary);
    leaf->items.push_back(std::move(item));
    append(SumTree(std::move(leaf)));
  }

  // Appends all items of `other` after this tree's items.
  void append(SumTree other) {
    if (!other.root_) return;
    if (!root_) {
      root_ = std::move(other.root_);
      return;
    }
    if (root_->height < other.root_->height) {
      for (const NodePtr& child : other.root_->children) append(SumTree(child));
      return;
    }
    if (NodePtr split = push_tree(root_, other.root_)) {
      const NodePtr halves[] = {std::move(root_), std::move(split)};
      root_ = make_inner(halves);
    }
  }

  // Changes the last item in place and updates the summaries above it. The
  // tree must not be empty.
  template <std::invocable<T&> F>
  void update_last(F&& update) {
    if (!root_) xlog::fatal("update_last on an empty sum tree");
    update_last_in(root_, update);
  }

  // Cuts the tree in two before the first item that holds `target` (see
  // Bias): the items before it, and it with every item after it. Both halves
  // share the nodes that lie wholly on one side with this tree.
  template <Dimension<Summary> D>
    requires std::totally_ordered<D>
  std::pair<SumTree, SumTree> split(const D& target, Bias bias) const {
    std::pair<SumTree, SumTree> halves;
    if (root_) split_node(root_, D{}, target, bias, halves.first, halves.second);
    return halves;
  }

  // A cursor on the first item, measuring positions in the dimension D.
  template <Dimension<Summary> D>
  Cursor<T, D> cursor() const {
    return Cursor<T, D>(root_);
  }

 private:
  // The dimension that measures nothing, for plain iteration.
  struct NoDimension {
    NoDimension& operator+=(const Summary&) { return *this; }
  };

 public:
  // Input iteration over the items in order: `for (const T& item : tree)`.
  class Iterator {
   public:
    using iterator_concept = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;

    explicit Iterator(Cursor<T, NoDimension> cursor) : cursor_(std::move(cursor)) {}
    const T& operator*() const { return *cursor_.item(); }
    Iterator& operator++() {
      cursor_.next();
      return *this;
    }
    void operator++(int) { cursor_.next(); }
    bool operator==(std::default_sentinel_t) const { return cursor_.item() == nullptr; }

   private:
    Cursor<T, NoDimension> cursor_;
  };

  Iterator begin() const { return Iterator(cursor<NoDimension>()); }
  std::default_sentinel_t end() const { return {}; }

 private:
  explicit SumTree(NodePtr root) : root_(std::move(root)) {}

  // Cuts `count` things into the fewest groups of at most kMaxChildren,
  // sizes differing by at most one, so no group but a lone one underflows.
  template <typename F>
  static void for_each_even_group(std::size_t count, F&& group) {
    if (count == 0) return;
    const std::size_t groups = (count + kMaxChildren - 1) / kMaxChildren;
    for (std::size_t i = 0; i < groups; ++i) group(count / groups + (i < count % groups ? 1 : 0));
  }

  static NodePtr make_inner(std::span<const NodePtr> children) {
    auto node = std::make_shared<Node>();
    node->height = static_cast<std::uint8_t>(children.front()->height + 1);
    for (const NodePtr& child : children) adopt(*node, child);
    node->summary = detail::sum<Summary>(node->child_summaries);
    return node;
  }

  static void adopt(Node& parent, NodePtr child) {
    parent.child_summaries.push_back(child->summary);
    parent.children.push_back(std::move(child));
  }

  // Gives `node` a copy of its own when it is shared.
  static Node& make_mut(NodePtr& node) {
    if (node.use_count() > 1) node = std::make_shared<Node>(*node);
    return *node;
  }

  // Appends `other`, no taller than `self`, below `self`. When `self` ends up
  // with too many children, it keeps the first half and the second half is
  // returned as a new node of the same height, to be adopted by the caller.
  static NodePtr push_tree(NodePtr& self, const NodePtr& other) {
    Node& node = make_mut(self);
    if (node.is_leaf()) {
      node.items.insert(node.items.end(), other->items.begin(), other->items.end());
      node.child_summaries.insert(node.child_summaries.end(), other->child_summaries.begin(),
                                  other->child_summaries.end());
    } else if (node.height == other->height) {
      for (const NodePtr& child : other->children) adopt(node, child);
    } else if (node.height == other->height + 1 && !other->is_underflowing()) {
      adopt(node, other);
    } else {
      NodePtr split = push_tree(node.children.back(), other);
      node.child_summaries.back() = node.children.back()->summary;
      if (split) adopt(node, std::move(split));
    }

    NodePtr right;
    if (node.child_count() > kMaxChildren) right = split_off_second_half(node);
    node.summary = detail::sum<Summary>(node.child_summaries);
    return right;
  }

  static NodePtr split_off_second_half(Node& node) {
    const auto half = static_cast<std::ptrdiff_t>((node.child_count() + 1) / 2);
    auto right = std::make_shared<Node>();
    right->height = node.height;
    const auto move_tail = [half](auto& from, auto& to) {
      to.assign(std::make_move_iterator(from.begin() + half), std::make_move_iterator(from.end()));
      from.erase(from.begin() + half, from.end());
    };
    move_tail(node.child_summaries, right->child_summaries);
    if (node.is_leaf()) {
      move_tail(node.items, right->items);
    } else {
      move_tail(node.children, right->children);
    }
    right->summary = detail::sum<Summary>(right->child_summaries);
    return right;
  }

  template <typename D>
  static void split_node(const NodePtr& node, D position, const D& target, Bias bias, SumTree& before,
                         SumTree& after) {
    const std::size_t count = node->child_count();
    std::size_t cut = 0;
    for (; cut < count; ++cut) {
      D end = position;
      end += node->child_summaries[cut];
      if (detail::reaches(target, end, bias)) break;
      position = std::move(end);
    }
    if (node->is_leaf()) {
      const std::span items(node->items);
      before.append(from_items(items.first(cut)));
      after.append(from_items(items.subspan(cut)));
      return;
    }
    for (std::size_t i = 0; i < cut; ++i) before.append(SumTree(node->children[i]));
    if (cut == count) return;
    split_node(node->children[cut], std::move(position), target, bias, before, after);
    for (std::size_t i = cut + 1; i < count; ++i) after.append(SumTree(node->children[i]));
  }

  template <typename F>
  static void update_last_in(NodePtr& self, F& update) {
    Node& node = make_mut(self);
    if (node.is_leaf()) {
      update(node.items.back());
      node.child_summaries.back() = node.items.back().summary();
    } else {
      update_last_in(node.children.back(), update);
      node.child_summaries.back() = node.children.back()->summary;
    }
    node.summary = detail::sum<Summary>(node.child_summaries);
  }

  NodePtr root_;
};

}  // namespace sum_tree
