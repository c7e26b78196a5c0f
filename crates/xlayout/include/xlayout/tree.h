#pragma once

// The layout engine's node tree and its one computation.
//
// A window builds a fresh tree every frame and solves it:
//
//   xlayout::Tree<Context> tree;                     // kept across frames
//   tree.clear();                                     // ids of the last frame go stale
//   auto text = tree.new_leaf_with_context(style, Context{...});
//   auto row = tree.new_with_children(row_style, {icon, text});
//   tree.compute_root_layout(row, {AvailableSpace::definite(800), AvailableSpace::max_content()},
//       [&](const xlayout::MeasureInput& input, xlayout::NodeId node, Context& context) {
//         return context.measure(input);             // content size in device pixels
//       });
//   tree.layout(text);                                // location in `row`, size
//
// Rules:
// - Nodes are built bottom-up: children exist before their parent, and a node
//   has at most one parent, so the tree can hold no cycle. Nodes are not
//   removed one by one; `clear` drops them all and keeps room for as many as
//   the largest of the last `kRecentVersions` versions held, giving the rest
//   back. Nodes of equal styles share one copy of it.
// - A `NodeId` names a slot and the tree's version when it was issued; after
//   `clear` it is stale. Passing a stale or foreign id stops the program.
// - A node may own a context (a leaf's measure closure, for instance). The
//   tree destroys the contexts in `clear` and when it is destroyed.
// - `compute_root_layout` solves the subtree under a root for the space
//   offered on each axis (a root asked for its min- or max-content width is
//   sized first, then laid out at that width). A leaf that has a context is
//   measured with its known content size and the space it may take
//   (definite, min-content or max-content); it answers its content size.
//   Leaves without a context have no content. Answers are cached for one
//   computation. The callback must not change the tree.
// - After it, each node of the subtree has its layout: location relative to
//   its parent's border box, and border-box size. Layouts are rounded on
//   absolute coordinates: each edge lands on round(absolute position), so
//   boxes sit on whole device pixels and neighbours share their edges.
//   `unrounded_layout` keeps the exact numbers. Children of `display: none`
//   nodes get zero layouts.
// - The computation recurses through the tree, some 1.5 KB of stack per
//   level: a chain of 10,000 nodes needs about 15 MB, which the interface
//   thread has.
//
// Block children stack vertically, auto widths fill the parent less margins,
// and margins do not collapse. Flex containers follow the flexible box rules:
// bases, grow and shrink with min/max clamps, wrapping, the alignments, gaps
// and auto margins. While its overflow is Visible, an item's auto minimum is
// its content's min-content size (or its own size when smaller); else 0.
//
// Grid containers take the subset the interface uses: explicit templates of
// repeated tracks (lengths, percentages, auto, minmax with `fr` shares),
// placement by line and span with negative lines counting from the end,
// sparse row-major auto-placement into implicit auto tracks, gaps, items
// stretched in their areas unless sized, align_items/align_self on the block
// axis and justify_content/align_content distributing the tracks. Named
// lines and areas, auto-fill/auto-fit, dense packing and subgrid are not
// supported; lines before the grid's first add implicit tracks at its start.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "geometry/point.h"
#include "geometry/size.h"
#include "xlayout/style.h"
#include "xstd/recent_peak.h"

namespace xlayout {

// A node's key: the slot index in the low 32 bits, the tree's version when the
// node was made in the high 32 bits.
struct NodeId {
  std::uint64_t value = 0;

  static constexpr NodeId from_parts(std::uint32_t index, std::uint32_t version) {
    return NodeId{(std::uint64_t{version} << 32) | index};
  }
  constexpr std::uint32_t index() const { return static_cast<std::uint32_t>(value); }
  constexpr std::uint32_t version() const { return static_cast<std::uint32_t>(value >> 32); }

  friend constexpr bool operator==(NodeId, NodeId) = default;
};

// Where a node ended up: its border box, placed relative to its parent's
// border box (the root relative to the space it was laid out in).
struct Layout {
  geometry::Point<float> location;
  geometry::Size<float> size;

  friend constexpr bool operator==(const Layout&, const Layout&) = default;
};

// What a measured leaf is asked. Both parts describe the content box (the
// node's size less its padding and border): a known dimension is final; the
// available space is what the content may take on an axis without a known
// dimension, or the min-content or max-content question.
struct MeasureInput {
  geometry::Size<std::optional<float>> known_dimensions;
  geometry::Size<AvailableSpace> available_space;

  friend constexpr bool operator==(const MeasureInput&, const MeasureInput&) = default;
};

// A borrowed measure callback: (node, input) -> content size.
class MeasureRef {
 public:
  template <typename F>
    requires(!std::same_as<std::remove_cv_t<F>, MeasureRef> &&
             std::is_invocable_r_v<geometry::Size<float>, F&, NodeId, const MeasureInput&>)
  MeasureRef(F& function)  // NOLINT: a reference to any callable
      : object_(&function), call_([](void* object, NodeId node, const MeasureInput& input) {
          return static_cast<geometry::Size<float>>((*static_cast<F*>(object))(node, input));
        }) {}

  geometry::Size<float> operator()(NodeId node, const MeasureInput& input) const { return call_(object_, node, input); }

 private:
  void* object_;
  geometry::Size<float> (*call_)(void*, NodeId, const MeasureInput&);
};

namespace detail {
struct Node;
}  // namespace detail

// The tree without contexts; `Tree` below adds them. Its measured leaves are
// those made with `measured` set.
class TreeCore {
 public:
  // Versions whose size the tree keeps room for: a quarter of a second of
  // frames at 60 Hz, few enough that a burst's room goes soon after it.
  static constexpr std::size_t kRecentVersions = 16;

  TreeCore();
  ~TreeCore();
  TreeCore(TreeCore&&) noexcept;
  TreeCore& operator=(TreeCore&&) noexcept;

  // Number of nodes made since the last clear.
  std::size_t size() const;
  // Whether `node` was issued by this tree since its last clear.
  bool contains(NodeId node) const;

  const Style& style(NodeId node) const;
  std::optional<NodeId> parent(NodeId node) const;
  std::span<const NodeId> children(NodeId node) const;
  // The rounded layout of the last computation that reached the node.
  const Layout& layout(NodeId node) const;
  const Layout& unrounded_layout(NodeId node) const;

 protected:
  // The slot of a live node; stops the program for a stale or foreign id.
  std::uint32_t slot(NodeId node) const;
  NodeId new_node(const Style& style, std::span<const NodeId> children, bool measured);
  void clear();
  // Slots kept across clears: what a version of the recent ones needed.
  std::size_t slots_kept() const;
  void compute_root_layout(NodeId root, geometry::Size<AvailableSpace> available_space, MeasureRef measure);

 private:
  detail::Node& node(NodeId id);
  const detail::Node& node(NodeId id) const;
  void check_idle(const char* operation) const;
  // The index of a style equal to `style` among this version's, adding it if
  // there is none yet.
  std::uint32_t intern(const Style& style);
  // Empties the style table and sizes it to hold `styles` styles at most half full.
  void reset_style_table(std::size_t styles);

  std::vector<detail::Node> nodes_;  // slots [0, live_) hold this version's nodes
  std::size_t live_ = 0;
  std::vector<Style> styles_;  // [0, live_styles_) are this version's
  std::vector<std::uint64_t> style_hashes_;  // of this version's styles, by index
  std::size_t live_styles_ = 0;
  // This version's style indices by hash (open addressing, linear probing),
  // kept across clears at the size the recent versions needed: a frame asks
  // the allocator for nothing to share its styles.
  std::vector<std::uint32_t> style_table_;
  xstd::RecentPeak<kRecentVersions> recent_nodes_;
  xstd::RecentPeak<kRecentVersions> recent_styles_;
  std::uint32_t version_ = 1;
  std::uint32_t computation_ = 0;  // stamps the caches of one computation
  bool computing_ = false;
};

// The node tree with a context of type `Context` per node (optional).
template <typename Context>
class Tree : private TreeCore {
 public:
  using TreeCore::children;
  using TreeCore::contains;
  using TreeCore::layout;
  using TreeCore::parent;
  using TreeCore::size;
  using TreeCore::style;
  using TreeCore::unrounded_layout;

  NodeId new_leaf(const Style& style) { return add(style, {}, std::nullopt); }

  // A leaf that is measured through the computation's callback.
  NodeId new_leaf_with_context(const Style& style, Context context) {
    return add(style, {}, std::optional<Context>(std::move(context)));
  }

  // A parent of `children`, in that order. Each child must be parentless.
  NodeId new_with_children(const Style& style, std::span<const NodeId> children) {
    return add(style, children, std::nullopt);
  }

  NodeId new_with_children(const Style& style, std::initializer_list<NodeId> children) {
    return new_with_children(style, std::span<const NodeId>(children.begin(), children.size()));
  }

  // The node's context, or null.
  Context* context(NodeId node) {
    auto& context = contexts_[slot(node)];
    return context ? &*context : nullptr;
  }

  // Drops every node and context; ids issued so far go stale.
  void clear() {
    TreeCore::clear();
    contexts_.clear();
    // Emptied, so it may regrow from nothing once the recent versions need
    // far less than it held.
    if (contexts_.capacity() > 2 * slots_kept()) std::vector<std::optional<Context>>().swap(contexts_);
  }

  // `measure(input, node, context)` returns the content size of a leaf that
  // has a context.
  template <typename Measure>
    requires std::is_invocable_r_v<geometry::Size<float>, Measure&, const MeasureInput&, NodeId, Context&>
  void compute_root_layout(NodeId root, geometry::Size<AvailableSpace> available_space, Measure&& measure) {
    auto adapter = [&](NodeId node, const MeasureInput& input) -> geometry::Size<float> {
      return measure(input, node, *contexts_[node.index()]);
    };
    TreeCore::compute_root_layout(root, available_space, MeasureRef(adapter));
  }

 private:
  NodeId add(const Style& style, std::span<const NodeId> children, std::optional<Context> context) {
    const bool measured = context.has_value();
    const NodeId id = new_node(style, children, measured);
    contexts_.push_back(std::move(context));
    return id;
  }

  std::vector<std::optional<Context>> contexts_;  // by slot index
};

}  // namespace xlayout
