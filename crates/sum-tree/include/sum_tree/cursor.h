#pragma once

// Cursor<T, D>: a position among the items of a sum tree, measured in the
// dimension D. It starts on the first item, moves forward item by item or
// seeks to a target position, and knows the position where its item starts.
// Past the last item it has no item and its position is the tree's total.
//
// A cursor keeps the tree's nodes alive, so it stays valid when the tree it
// came from changes or goes away (it keeps walking the items it started on).

#include <concepts>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "sum_tree/node.h"

namespace sum_tree {

template <Item T, Dimension<SummaryOf<T>> D>
class Cursor {
  using Node = detail::Node<T>;

 public:
  explicit Cursor(std::shared_ptr<const Node> root) : root_(std::move(root)) { reset(); }

  // The item under the cursor; null past the last item.
  const T* item() const {
    if (path_.empty()) return nullptr;
    const Step& leaf = path_.back();
    return &leaf.node->items[leaf.index];
  }

  // Where the item under the cursor starts (the total past the last item).
  const D& start() const { return position_; }

  // Where the item under the cursor ends (the total past the last item).
  D end() const {
    D end = position_;
    if (!path_.empty()) end += path_.back().node->child_summaries[path_.back().index];
    return end;
  }

  // Back to the first item.
  void reset() {
    path_.clear();
    position_ = D{};
    if (!root_) return;
    path_.push_back({root_.get(), 0, D{}});
    descend_to_first();
  }

  // Moves to the next item, or past the last one.
  void next() {
    for (std::size_t level = path_.size(); level-- > 0;) {
      Step& step = path_[level];
      step.position += step.node->child_summaries[step.index];
      if (++step.index < step.node->child_count()) {
        path_.resize(level + 1);
        descend_to_first();
        return;
      }
    }
    move_past_end();
  }

  // Moves to the first item that holds `target` (see Bias), searching from the
  // first item; past the last item when the target lies beyond the total.
  void seek(const D& target, Bias bias)
    requires std::totally_ordered<D>
  {
    path_.clear();
    if (!root_) {
      position_ = D{};
      return;
    }
    path_.push_back({root_.get(), 0, D{}});
    if (!scan(path_.back(), target, bias)) return move_past_end();
    descend(target, bias);
  }

  // Like seek, but searches onward from the current item and never moves
  // back: a target before the current item leaves the cursor where it is.
  void seek_forward(const D& target, Bias bias)
    requires std::totally_ordered<D>
  {
    if (path_.empty()) return;
    const std::size_t leaf_level = path_.size() - 1;
    for (std::size_t level = path_.size(); level-- > 0;) {
      Step& step = path_[level];
      // Above the leaf, the child on the path has been searched already.
      if (level != leaf_level) {
        if (step.index + 1 == step.node->child_count()) continue;
        step.position += step.node->child_summaries[step.index];
        ++step.index;
      }
      if (scan(step, target, bias)) {
        path_.resize(level + 1);
        return descend(target, bias);
      }
    }
    move_past_end();
  }

 private:
  // A node on the path from the root and the child the path goes through,
  // with the position where that child starts.
  struct Step {
    const Node* node;
    std::size_t index;
    D position;
  };

  // Advances `step` to the first child, from its current one on, that reaches
  // the target. Returns false, leaving it on its last child, when none does.
  static bool scan(Step& step, const D& target, Bias bias) {
    const auto& summaries = step.node->child_summaries;
    for (;; ++step.index) {
      D end = step.position;
      end += summaries[step.index];
      if (detail::reaches(target, end, bias)) return true;
      if (step.index + 1 == summaries.size()) return false;
      step.position = std::move(end);
    }
  }

  // From the child the deepest step points at, down to the leaf item that
  // reaches the target. Summaries that do not add up exactly (floating-point
  // heights) may miss by a hair; the last child then stands.
  void descend(const D& target, Bias bias) {
    while (!path_.back().node->is_leaf()) {
      const Step& parent = path_.back();
      Step child{parent.node->children[parent.index].get(), 0, parent.position};
      scan(child, target, bias);
      path_.push_back(std::move(child));
    }
    position_ = path_.back().position;
  }

  void descend_to_first() {
    while (!path_.back().node->is_leaf()) {
      const Step& parent = path_.back();
      Step child{parent.node->children[parent.index].get(), 0, parent.position};
      path_.push_back(std::move(child));
    }
    position_ = path_.back().position;
  }

  void move_past_end() {
    path_.clear();
    position_ = D{};
    if (root_) position_ += root_->summary;
  }

  std::shared_ptr<const Node> root_;
  std::vector<Step> path_;  // root first; empty past the last item
  D position_{};
};

}  // namespace sum_tree
