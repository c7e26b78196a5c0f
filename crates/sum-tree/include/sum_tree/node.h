#pragma once

// The vocabulary of sum trees: items with summaries, dimensions that measure
// positions, and the node both the tree and its cursors walk.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace sum_tree {

// A summary adds up: a default-constructed one is the summary of nothing, and
// `a += b` gives the summary of a sequence followed by another.
template <typename S>
concept Summary = std::copyable<S> && std::default_initializable<S> && requires(S& total, const S& more) {
  total += more;
};

// An item names its summary type and computes its own summary.
template <typename T>
concept Item = std::copyable<T> && requires(const T& item) {
  typename T::Summary;
  requires Summary<typename T::Summary>;
  { item.summary() } -> std::convertible_to<typename T::Summary>;
};

template <Item T>
using SummaryOf = typename T::Summary;

// A dimension is a position measured by adding up the summaries before it (a
// byte offset, a line count, a height). A summary that can be ordered is a
// dimension of itself. Seeking needs the dimension to be ordered as well.
template <typename D, typename S>
concept Dimension = std::copyable<D> && std::default_initializable<D> && requires(D& position, const S& summary) {
  position += summary;
};

// Which item a seek lands on when the target falls exactly on the boundary
// between two: Left takes the item that ends there, Right the one that starts there.
enum class Bias { Left, Right };

// Nodes hold between kTreeBase and 2 * kTreeBase children (only the nodes on
// the right edge of a tree may hold fewer).
inline constexpr std::size_t kTreeBase = 6;
inline constexpr std::size_t kMaxChildren = 2 * kTreeBase;

namespace detail {

// One node of a sum tree. Nodes are shared between copies of a tree and are
// never changed while shared: a tree that changes a shared node copies it first.
// `child_summaries` holds one summary per item of a leaf or per child of an
// inner node, so cursors walk both kinds alike.
template <Item T>
struct Node {
  using Ptr = std::shared_ptr<Node>;

  std::uint8_t height = 0;  // 0 for leaves
  SummaryOf<T> summary{};
  std::vector<SummaryOf<T>> child_summaries;
  std::vector<T> items;       // leaves only
  std::vector<Ptr> children;  // inner nodes only

  bool is_leaf() const { return height == 0; }
  std::size_t child_count() const { return child_summaries.size(); }
  bool is_underflowing() const { return child_count() < kTreeBase; }
};

// Whether a child that ends at `end` holds `target` (see Bias).
template <typename D>
bool reaches(const D& target, const D& end, Bias bias) {
  return bias == Bias::Right ? target < end : !(end < target);
}

template <typename S>
S sum(std::span<const S> summaries) {
  S total{};
  for (const S& summary : summaries) total += summary;
  return total;
}

}  // namespace detail
}  // namespace sum_tree
