/*
 * Records tab stops and nested groups as a log of operations, and keeps the stops in a sorted set
 * for moving focus forwards and backwards. A node's order is the index of its operation in that
 * log, which is how a node leads back to its handle. The log, the set and the lookup by focus id
 * therefore have to change together, and replay rebuilds them by running a recorded log through
 * the same calls.
 */
#include "zuda/focus/tab_stop_map.h"

#include <algorithm>
#include <iterator>

namespace zuda::focus {

void TabStopMap::insert(const FocusHandle& handle) {
  // The order has to be read before the push below, while the log's size is still the index the
  // new operation will get.
  TabStopNode node{.path = group_path_, .order = operations_.size(), .tab_stop = handle.is_tab_stop()};
  // With open groups 2 and 5, a handle of tab index 1 gets the path {2, 5, 1}.
  node.path.push_back(handle.tab_index());
  operations_.push_back(TabStopOperation{TabStopOperation::Insert{handle}});
  // Orders are unique, so the node is always new to the set.
  by_id_.insert_or_assign(handle.focus_id(), tab_order_.insert(std::move(node)).first);
}

void TabStopMap::begin_group(std::ptrdiff_t tab_index) {
  operations_.push_back(TabStopOperation{TabStopOperation::Group{tab_index}});
  group_path_.push_back(tab_index);
}

void TabStopMap::end_group() {
  operations_.push_back(TabStopOperation{TabStopOperation::GroupEnd{}});
  if (!group_path_.empty()) group_path_.pop_back();
}

std::optional<FocusHandle> TabStopMap::next(std::optional<FocusId> focused, const Within& within) const {
  const auto counts = [&](const TabStopNode& node) { return is_stop_within(node, within); };
  if (focused) {
    if (const auto known = by_id_.find(*focused); known != by_id_.end()) {
      const auto after = std::find_if(std::next(known->second), tab_order_.end(), counts);
      if (after != tab_order_.end()) return handle_of(*after);
    }
  }
  // Wraps around, and also serves a focus that is absent or unknown; a lone stop can thus be its
  // own successor.
  const auto first = std::find_if(tab_order_.begin(), tab_order_.end(), counts);
  if (first == tab_order_.end()) return std::nullopt;
  return handle_of(*first);
}

std::optional<FocusHandle> TabStopMap::prev(std::optional<FocusId> focused, const Within& within) const {
  const auto counts = [&](const TabStopNode& node) { return is_stop_within(node, within); };
  if (focused) {
    if (const auto known = by_id_.find(*focused); known != by_id_.end()) {
      // The reversed iterator points at the node before the focused one, so the search skips the
      // focused node itself.
      const auto before = std::find_if(std::make_reverse_iterator(known->second), tab_order_.rend(), counts);
      if (before != tab_order_.rend()) return handle_of(*before);
    }
  }
  const auto last = std::find_if(tab_order_.rbegin(), tab_order_.rend(), counts);
  if (last == tab_order_.rend()) return std::nullopt;
  return handle_of(*last);
}

void TabStopMap::replay(std::span<const TabStopOperation> operations) {
  for (const TabStopOperation& operation : operations) {
    if (const auto* inserted = std::get_if<TabStopOperation::Insert>(&operation.value)) {
      insert(inserted->handle);
    } else if (const auto* group = std::get_if<TabStopOperation::Group>(&operation.value)) {
      begin_group(group->tab_index);
    } else {
      end_group();
    }
  }
}

void TabStopMap::clear() {
  group_path_.clear();
  operations_.clear();
  by_id_.clear();
  tab_order_.clear();
}

FocusHandle TabStopMap::handle_of(const TabStopNode& node) const {
  return std::get<TabStopOperation::Insert>(operations_[node.order].value).handle;
}

bool TabStopMap::is_stop_within(const TabStopNode& node, const Within& within) const {
  return node.tab_stop &&
         (!within || within(std::get<TabStopOperation::Insert>(operations_[node.order].value).handle.focus_id()));
}

}  // namespace zuda::focus
