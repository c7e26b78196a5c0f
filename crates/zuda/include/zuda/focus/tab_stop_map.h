#pragma once

// The tab order of one frame. Elements that track a focus handle insert it
// while they paint, inside nested tab groups; Tab and Shift-Tab ask the
// rendered frame's map for the next or previous tab stop, wrapping around.
//
// Order: by path (the tab indices of the enclosing groups, outermost first,
// then the handle's own; compared as signed numbers, a prefix first), then by
// registration. Every tracked handle is inserted; only tab stops are returned.
//
// The map records its operations so that a view reused in the next frame can
// replay them; the recorded handles keep their entries alive until clear().

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

#include "zuda/focus/focus_handle.h"
#include "zuda/focus/focus_id.h"

namespace zuda::focus {

struct TabStopNode {
  std::vector<std::ptrdiff_t> path;
  std::size_t order = 0;  // the index of its insert operation
  bool tab_stop = false;

  friend std::strong_ordering operator<=>(const TabStopNode& a, const TabStopNode& b) {
    if (const auto by_path = a.path <=> b.path; by_path != 0) return by_path;
    return a.order <=> b.order;
  }
  friend bool operator==(const TabStopNode& a, const TabStopNode& b) {
    return a.path == b.path && a.order == b.order;
  }
};

struct TabStopOperation {
  struct Insert {
    FocusHandle handle;
  };
  struct Group {
    std::ptrdiff_t tab_index = 0;
  };
  struct GroupEnd {};

  std::variant<Insert, Group, GroupEnd> value;
};

class TabStopMap {
 public:
  TabStopMap() = default;
  // Moves keep the set's nodes, which by_id_ points into; a copy would not.
  TabStopMap(const TabStopMap&) = delete;
  TabStopMap& operator=(const TabStopMap&) = delete;
  TabStopMap(TabStopMap&&) = default;
  TabStopMap& operator=(TabStopMap&&) = default;

  void insert(const FocusHandle& handle);
  void begin_group(std::ptrdiff_t tab_index);
  void end_group();

  // The tab stop after (before) the focused one, wrapping around; the first
  // (last) when nothing is focused or the focused id is not in this frame.
  // Given `within`, only the stops it accepts count; the focused element
  // need not be one of them.
  using Within = std::function<bool(FocusId)>;
  std::optional<FocusHandle> next(std::optional<FocusId> focused, const Within& within = {}) const;
  std::optional<FocusHandle> prev(std::optional<FocusId> focused, const Within& within = {}) const;

  // Applies another frame's recorded operations to this map, in order.
  void replay(std::span<const TabStopOperation> operations);
  void clear();

  std::span<const TabStopOperation> operations() const { return operations_; }

 private:
  FocusHandle handle_of(const TabStopNode& node) const;
  bool is_stop_within(const TabStopNode& node, const Within& within) const;

  std::vector<std::ptrdiff_t> group_path_;
  std::vector<TabStopOperation> operations_;
  std::set<TabStopNode> tab_order_;
  // Each id's latest place in tab_order_.
  std::unordered_map<FocusId, std::set<TabStopNode>::const_iterator> by_id_;
};

}  // namespace zuda::focus
