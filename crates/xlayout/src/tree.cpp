/*
 * Stores layout nodes in a flat vector of slots, with equal styles shared through an
 * open-addressing hash table, and hands both to the solver to be laid out. A tree is built from
 * the leaves up: a node is created with its children, which must already be live and unparented.
 * Clearing keeps part of the storage for reuse and changes the version, which is what makes
 * earlier ids stale. A computation borrows the vectors directly, so adding nodes, clearing and
 * starting another layout are refused while one runs.
 */
#include "xlayout/tree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>
#include <vector>
#include <string>
#include <type_traits>

#include "node.h"
#include "solver.h"
#include "xlog/fatal.h"
#include "xstd/fx_hash.h"

namespace xlayout {
namespace {

// The result becomes the node's percentages flag. When it is false, Solver::compute erases the
// parent size from the question, so a percentage that the node's own size depends on must be
// covered here, or it would have nothing to resolve against.
bool sizes_by_percentages(const Style& style) {
  const auto percent = [](const auto& value) { return value.kind == std::decay_t<decltype(value)>::Kind::Percent; };
  const auto any_side = [&](const auto& edges) {
    return percent(edges.top) || percent(edges.right) || percent(edges.bottom) || percent(edges.left);
  };
  const auto any_axis = [&](const auto& size) { return percent(size.width) || percent(size.height); };
  return any_axis(style.size) || any_axis(style.min_size) || any_axis(style.max_size) || any_side(style.padding) ||
         any_side(style.border_widths);
}

// A style table entry that holds no style.
constexpr std::uint32_t kNoStyle = std::numeric_limits<std::uint32_t>::max();
// Table sizes are powers of two, so size - 1 works as a probe mask. At half full, 64 entries serve
// 32 styles.
constexpr std::size_t kSmallestStyleTable = 64;

// A hash of every field that equality compares; equal styles hash alike.
std::uint64_t hash_of(const Style& style) {
  xstd::FxHasher hasher;
  const auto word = [&](auto value) {
    // Floats are hashed by their bits, because a cast to an integer would give 0.25 and 0.75 the
    // same word.
    if constexpr (std::is_same_v<decltype(value), float>) {
      hasher.write_word(std::bit_cast<std::uint32_t>(value));
    } else {
      hasher.write_word(static_cast<std::uint64_t>(value));
    }
  };
  const auto number = [&](const auto& value) {
    word(value.kind);
    word(value.value);
  };
  const auto edges = [&](const auto& sides) {
    number(sides.top);
    number(sides.right);
    number(sides.bottom);
    number(sides.left);
  };
  const auto size = [&](const auto& axes) {
    number(axes.width);
    number(axes.height);
  };
  const auto optional = [&](const auto& value) {
    // The presence word keeps an empty optional distinct from one that holds zero.
    word(value.has_value());
    if (value) word(*value);
  };
  const auto placement = [&](const GridPlacement& value) {
    word(value.kind);
    word(value.line);
    word(value.span);
  };
  const auto grid_template = [&](const GridTemplate& tracks) {
    word(tracks.size());
    for (const TrackRepetition& repetition : tracks) {
      word(repetition.count);
      for (const TrackSizing& track : repetition.tracks) {
        number(track.min);
        number(track.max);
      }
    }
  };
  word(style.display);
  word(style.position);
  word(style.overflow.x);
  word(style.overflow.y);
  word(style.scrollbar_width);
  edges(style.inset);
  size(style.size);
  size(style.min_size);
  size(style.max_size);
  optional(style.aspect_ratio);
  edges(style.margin);
  edges(style.padding);
  edges(style.border_widths);
  optional(style.align_items);
  optional(style.align_self);
  optional(style.align_content);
  optional(style.justify_content);
  size(style.gap);
  word(style.flex_direction);
  word(style.flex_wrap);
  number(style.flex_basis);
  word(style.flex_grow);
  word(style.flex_shrink);
  grid_template(style.grid_template_rows);
  grid_template(style.grid_template_columns);
  placement(style.grid_row.start);
  placement(style.grid_row.end);
  placement(style.grid_column.start);
  placement(style.grid_column.end);
  return hasher.finish();
}

// The table slot where `hash` starts probing. The hash's last step is a
// multiplication, so its high bits are the well mixed ones.
std::size_t home_slot(std::uint64_t hash, std::size_t table_size) {
  // For 64 entries the shift is 64 - 6 = 58, leaving the top six bits, 0 to 63. The size must be a
  // power of two above 1, since a table of one entry would shift by the full 64 bits.
  return static_cast<std::size_t>(hash >> (64 - std::countr_zero(table_size)));
}

// Gives back the slots past `keep`, and the storage once it is well above
// what they need (a grown vector's capacity always is somewhat).
template <typename T>
void keep_slots(std::vector<T>& slots, std::size_t keep) {
  if (slots.size() > keep) slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(keep), slots.end());
  // With keep at 100, a capacity of 150 stays and one of 250 is given back.
  if (slots.capacity() > 2 * keep) slots.shrink_to_fit();
}

}  // namespace

TreeCore::TreeCore() = default;
TreeCore::~TreeCore() = default;
TreeCore::TreeCore(TreeCore&&) noexcept = default;
TreeCore& TreeCore::operator=(TreeCore&&) noexcept = default;

std::size_t TreeCore::size() const { return live_; }

std::size_t TreeCore::slots_kept() const { return nodes_.size(); }

// The index alone is not enough: after a clear the same slot is handed out again, and only the
// version tells the old id from the new one.
bool TreeCore::contains(NodeId node) const { return node.version() == version_ && node.index() < live_; }

std::uint32_t TreeCore::slot(NodeId node) const {
  if (!contains(node))
    xlog::fatal("layout node " + std::to_string(node.value) + " is not in the tree (stale after clear, or foreign)");
  return node.index();
}

detail::Node& TreeCore::node(NodeId id) { return nodes_[slot(id)]; }
const detail::Node& TreeCore::node(NodeId id) const { return nodes_[slot(id)]; }

const Style& TreeCore::style(NodeId node) const { return styles_[this->node(node).style]; }

std::optional<NodeId> TreeCore::parent(NodeId node) const { return this->node(node).parent; }

std::span<const NodeId> TreeCore::children(NodeId node) const { return this->node(node).children; }

const Layout& TreeCore::layout(NodeId node) const { return this->node(node).rounded; }

const Layout& TreeCore::unrounded_layout(NodeId node) const { return this->node(node).unrounded; }

// The measure callback runs in the middle of a computation, while the solver holds spans into the
// vectors; growing or trimming them then would leave those spans dangling.
void TreeCore::check_idle(const char* operation) const {
  if (computing_) xlog::fatal(std::string("cannot ") + operation + " while the layout is being computed");
}

NodeId TreeCore::new_node(const Style& style, std::span<const NodeId> children, bool measured) {
  check_idle("add a layout node");
  // The id names the slot about to be filled. It is not live until live_ is incremented, so a node
  // cannot be listed among its own children.
  const NodeId id = NodeId::from_parts(static_cast<std::uint32_t>(live_), version_);
  for (const NodeId child : children) {
    std::optional<NodeId>& parent = this->node(child).parent;
    // This also catches a child listed twice, since its first occurrence has just set the parent.
    if (parent) xlog::fatal("layout node " + std::to_string(child.value) + " already has a parent");
    parent = id;
  }
  const std::uint32_t style_index = intern(style);
  // Slots of earlier versions are reused with their allocations.
  if (live_ == nodes_.size()) nodes_.emplace_back();
  // The reference is taken only after any growth, which may move the slots.
  detail::Node& node = nodes_[live_++];
  node.style = style_index;
  node.children.assign(children.begin(), children.end());
  node.parent.reset();
  node.measured = measured;
  node.percentages = sizes_by_percentages(style);
  node.unrounded = {};
  node.rounded = {};
  // A slot keeps its cache when its role is unchanged: the computation's
  // stamp already tells stale answers apart.
  if (children.empty() != std::holds_alternative<detail::MeasureCache>(node.answers)) {
    // Solver asks for sizes() only on nodes with children and for measures() only on those
    // without, so the variant has to match the role.
    if (children.empty()) {
      node.answers.emplace<detail::MeasureCache>();
    } else {
      node.answers.emplace<detail::SizeCache>();
    }
  }
  return id;
}

std::uint32_t TreeCore::intern(const Style& style) {
  // At most half full, so probes stay short and always meet a free entry.
  if (2 * (live_styles_ + 1) > style_table_.size()) {
    // The 33rd style needs 66 entries, so a table of 64 becomes 128. Resetting empties the table,
    // and the loop puts each live style back by its stored hash.
    reset_style_table(live_styles_ + 1);
    const std::size_t mask = style_table_.size() - 1;
    for (std::uint32_t index = 0; index < live_styles_; ++index) {
      std::size_t at = home_slot(style_hashes_[index], style_table_.size());
      while (style_table_[at] != kNoStyle) at = (at + 1) & mask;
      style_table_[at] = index;
    }
  }
  const std::uint64_t hash = hash_of(style);
  const std::size_t mask = style_table_.size() - 1;
  // The starting slot depends on the table size, so it is worked out after any rebuild.
  std::size_t at = home_slot(hash, style_table_.size());
  for (; style_table_[at] != kNoStyle; at = (at + 1) & mask) {
    const std::uint32_t known = style_table_[at];
    // The hash is a cheap filter and full equality decides, so different styles with the same hash
    // get separate entries.
    if (style_hashes_[known] == hash && styles_[known] == style) return known;
  }
  const auto index = static_cast<std::uint32_t>(live_styles_);
  if (live_styles_ == styles_.size()) {
    styles_.push_back(style);
  } else {
    styles_[live_styles_] = style;
  }
  if (live_styles_ == style_hashes_.size()) {
    style_hashes_.push_back(hash);
  } else {
    style_hashes_[live_styles_] = hash;
  }
  ++live_styles_;
  // The probe stopped at this free entry, so a later search for an equal style passes the same
  // slots and finds it.
  style_table_[at] = index;
  return index;
}

void TreeCore::reset_style_table(std::size_t styles) {
  // The size growth reaches for as many styles, so a kept table never grows
  // again in a version no bigger than a recent one.
  const std::size_t size = std::bit_ceil(std::max(kSmallestStyleTable, 2 * styles));
  if (style_table_.size() == size) {
    std::fill(style_table_.begin(), style_table_.end(), kNoStyle);
  } else {
    style_table_ = std::vector<std::uint32_t>(size, kNoStyle);
  }
}

// Node slots that are kept retain their old contents; new_node overwrites them on reuse.
void TreeCore::clear() {
  check_idle("clear the layout tree");
  // The live counts feed the decision on how much to keep, so they are zeroed only afterwards.
  keep_slots(nodes_, recent_nodes_.record(live_));
  const std::size_t keep_styles = recent_styles_.record(live_styles_);
  keep_slots(styles_, keep_styles);
  keep_slots(style_hashes_, keep_styles);
  reset_style_table(keep_styles);
  live_ = 0;
  live_styles_ = 0;
  // Version 0 is never issued, so a default NodeId is never live.
  if (++version_ == 0) version_ = 1;
}

// Any live node can be the root, with its percentages resolved against the given space and not its
// parent.
void TreeCore::compute_root_layout(NodeId root, geometry::Size<AvailableSpace> available_space, MeasureRef measure) {
  const std::uint32_t root_slot = slot(root);
  check_idle("start a layout");
  // A definite space that is not a usable number counts as none at all, and
  // an infinite one as no limit.
  const auto sane = [](AvailableSpace space) {
    if (space.kind != AvailableSpace::Kind::Definite) return space;
    if (std::isinf(space.value) && space.value > 0) return AvailableSpace::max_content();
    return AvailableSpace::definite(detail::sane_size(space.value));
  };
  // A new stamp makes answers cached by earlier runs miss, so the callback is asked afresh even if
  // the tree is unchanged.
  if (++computation_ == 0) computation_ = 1;

  // The flag is cleared by a destructor, so an exception leaving the callback does not leave the
  // tree locked.
  computing_ = true;
  struct Done {
    bool& computing;
    ~Done() { computing = false; }
  } done{computing_};
  // The spans end at the live counts, which keeps leftover slots from earlier versions out of the
  // computation.
  detail::Solver solver(std::span<detail::Node>(nodes_.data(), live_), std::span<const Style>(styles_.data(), live_styles_),
                       version_, measure, computation_);
  solver.layout_root(root_slot, {sane(available_space.width), sane(available_space.height)});
}

}  // namespace xlayout
