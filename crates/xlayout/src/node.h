#pragma once

// One slot of the node tree, and the questions the solver asks a node.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "xlayout/tree.h"

namespace xlayout::detail {

// ComputeSize answers a size and writes nothing; PerformLayout also places
// every descendant. A node gets one PerformLayout per computation.
enum class RunMode : std::uint8_t { ComputeSize, PerformLayout };

// What a parent asks of a child.
struct LayoutInput {
  // Border-box sizes the parent has already decided; they override the
  // child's own style.
  geometry::Size<std::optional<float>> known;
  // The containing block, for percentages; unset where it is not known.
  geometry::Size<std::optional<float>> parent_size;
  // The room for the child's border box (its margins are already taken off),
  // or the min-content or max-content question. A container whose width is
  // neither known nor asked for intrinsically takes the fit-content width.
  geometry::Size<AvailableSpace> available;
  RunMode mode = RunMode::ComputeSize;
  // Per axis: the size the content gives, as if the node's own size, minimum,
  // maximum and aspect ratio did not apply there (a flex base size, the
  // content size behind an automatic minimum).
  geometry::Size<bool> content_only = {false, false};
  // Per axis: a known size that came from the content rather than from a
  // definite size. It is final for the node, but percentages inside the node
  // do not resolve against it.
  geometry::Size<bool> indefinite = {false, false};

  friend bool operator==(const LayoutInput&, const LayoutInput&) = default;
};

struct LayoutOutput {
  geometry::Size<float> size;
  // Distance of the first baseline from the top of the border box, if the
  // content has one.
  std::optional<float> first_baseline;
};

// A few answers kept for one computation, stamped with it so that a new
// computation finds them empty without a walk over the tree.
template <typename Key, typename Value, std::size_t N>
class SmallCache {
 public:
  const Value* find(std::uint32_t stamp, const Key& key) const {
    if (stamp != stamp_) return nullptr;
    for (std::size_t i = 0; i < used_; ++i)
      if (entries_[i].key == key) return &entries_[i].value;
    return nullptr;
  }

  void store(std::uint32_t stamp, const Key& key, const Value& value) {
    if (stamp != stamp_) {
      stamp_ = stamp;
      used_ = 0;
      next_ = 0;
    }
    entries_[next_] = {key, value};
    next_ = static_cast<std::uint8_t>((next_ + 1) % N);
    if (used_ < N) ++used_;
  }

 private:
  struct Entry {
    Key key;
    Value value;
  };
  std::array<Entry, N> entries_{};
  std::uint32_t stamp_ = 0;
  std::uint8_t used_ = 0;
  std::uint8_t next_ = 0;  // the entry replaced next once all are used
};

// The answers a node keeps for one computation: a container the sizes it was
// asked for, a leaf its measure answers.
using SizeCache = SmallCache<LayoutInput, LayoutOutput, 6>;
using MeasureCache = SmallCache<MeasureInput, geometry::Size<float>, 4>;

struct Node {
  // Index of the node's style among the tree's styles: nodes that look alike
  // share one.
  std::uint32_t style = 0;
  std::vector<NodeId> children;
  std::optional<NodeId> parent;
  bool measured = false;
  // Whether the style sizes its box by percentages of the containing block.
  bool percentages = false;
  Layout unrounded;
  Layout rounded;
  std::variant<SizeCache, MeasureCache> answers;

  SizeCache& sizes() { return std::get<SizeCache>(answers); }
  MeasureCache& measures() { return std::get<MeasureCache>(answers); }
};

}  // namespace xlayout::detail
