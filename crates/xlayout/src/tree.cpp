#include "xlayout/tree.h"

#include <cmath>
#include <string>
#include <type_traits>

#include "node.h"
#include "solver.h"
#include "xlog/fatal.h"

namespace xlayout {
namespace {

bool sizes_by_percentages(const Style& style) {
  const auto percent = [](const auto& value) { return value.kind == std::decay_t<decltype(value)>::Kind::Percent; };
  const auto any_side = [&](const auto& edges) {
    return percent(edges.top) || percent(edges.right) || percent(edges.bottom) || percent(edges.left);
  };
  const auto any_axis = [&](const auto& size) { return percent(size.width) || percent(size.height); };
  return any_axis(style.size) || any_axis(style.min_size) || any_axis(style.max_size) || any_side(style.padding) ||
         any_side(style.border_widths);
}

}  // namespace

TreeCore::TreeCore() = default;
TreeCore::~TreeCore() = default;
TreeCore::TreeCore(TreeCore&&) noexcept = default;
TreeCore& TreeCore::operator=(TreeCore&&) noexcept = default;

std::size_t TreeCore::size() const { return live_; }

bool TreeCore::contains(NodeId node) const { return node.version() == version_ && node.index() < live_; }

std::uint32_t TreeCore::slot(NodeId node) const {
  if (!contains(node))
    xlog::fatal("layout node " + std::to_string(node.value) + " is not in the tree (stale after clear, or foreign)");
  return node.index();
}

detail::Node& TreeCore::node(NodeId id) { return nodes_[slot(id)]; }
const detail::Node& TreeCore::node(NodeId id) const { return nodes_[slot(id)]; }

const Style& TreeCore::style(NodeId node) const { return this->node(node).style; }

std::optional<NodeId> TreeCore::parent(NodeId node) const { return this->node(node).parent; }

std::span<const NodeId> TreeCore::children(NodeId node) const { return this->node(node).children; }

const Layout& TreeCore::layout(NodeId node) const { return this->node(node).rounded; }

const Layout& TreeCore::unrounded_layout(NodeId node) const { return this->node(node).unrounded; }

void TreeCore::check_idle(const char* operation) const {
  if (computing_) xlog::fatal(std::string("cannot ") + operation + " while the layout is being computed");
}

NodeId TreeCore::new_node(const Style& style, std::span<const NodeId> children, bool measured) {
  check_idle("add a layout node");
  const NodeId id = NodeId::from_parts(static_cast<std::uint32_t>(live_), version_);
  for (const NodeId child : children) {
    std::optional<NodeId>& parent = this->node(child).parent;
    if (parent) xlog::fatal("layout node " + std::to_string(child.value) + " already has a parent");
    parent = id;
  }
  // Slots of earlier versions are reused with their allocations.
  if (live_ == nodes_.size()) nodes_.emplace_back();
  detail::Node& node = nodes_[live_++];
  node.style = style;
  node.children.assign(children.begin(), children.end());
  node.parent.reset();
  node.measured = measured;
  node.percentages = sizes_by_percentages(style);
  node.unrounded = {};
  node.rounded = {};
  return id;
}

void TreeCore::clear() {
  check_idle("clear the layout tree");
  live_ = 0;
  // Version 0 is never issued, so a default NodeId is never live.
  if (++version_ == 0) version_ = 1;
}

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
  if (++computation_ == 0) computation_ = 1;

  computing_ = true;
  struct Done {
    bool& computing;
    ~Done() { computing = false; }
  } done{computing_};
  detail::Solver solver(std::span<detail::Node>(nodes_.data(), live_), version_, measure, computation_);
  solver.layout_root(root_slot, {sane(available_space.width), sane(available_space.height)});
}

}  // namespace xlayout
