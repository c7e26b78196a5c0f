#pragma once

// History<I>: the undo and redo store of a text input.
//
// It keeps two stacks of edit records and gathers records pushed in quick
// succession into groups, so one undo or redo step takes back or replays a
// whole burst of typing. A push that comes more than `group_interval` after
// the previous one opens a new group; without an interval every push does.
//
// The history owns every record on both stacks. Records handed back by undo
// and redo belong to the caller; the other stack keeps its own copies. It
// knows nothing of text: records are only stored, copied and handed back.
//
// Undo hands a group back newest record first, redo oldest record first, so
// the owner applies each record against the text it was recorded against.
// Recording a new edit empties the redo stack: the records waiting there
// describe a text that no longer exists.
//
// `is_applying` belongs to the owner, which sets it while it applies an undo
// or redo so that its own recording path skips those edits; the history never
// reads or writes it.

#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "xlog/fatal.h"

namespace xsystem::xhistory {

// An edit record: stores the group index its first push gives it.
template <typename I>
concept HistoryItem = std::copyable<I> && requires(I item, const I& const_item, std::uint64_t group_ix) {
  { const_item.group_ix() } -> std::convertible_to<std::uint64_t>;
  item.set_group_ix(group_ix);
};

// The monotonic clock a history reads on every push; tests pass a virtual one.
using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

template <HistoryItem I>
class History {
 public:
  using Duration = std::chrono::steady_clock::duration;

  // `max_len` is the most records the undo stack keeps; it must be at least 1.
  History(std::optional<Duration> group_interval, std::size_t max_len,
          MonotonicClock clock = [] { return std::chrono::steady_clock::now(); })
      : group_interval_(group_interval), max_len_(max_len), clock_(std::move(clock)) {
    if (max_len_ == 0) xlog::fatal("a history must keep at least one record");
    last_push_at_ = clock_();
  }

  // Records an edit. Whatever group index the item carries is overwritten.
  void push(I item) {
    const auto now = clock_();
    if (!group_interval_ || now - last_push_at_ > *group_interval_) ++current_group_ix_;
    last_push_at_ = now;
    redo_stack_.clear();
    if (undo_stack_.size() >= max_len_) undo_stack_.pop_front();
    item.set_group_ix(current_group_ix_);
    undo_stack_.push_back(std::move(item));
  }

  // Takes back the newest group, newest record first; absent when there is nothing to undo.
  std::optional<std::vector<I>> undo() { return move_top_group(undo_stack_, redo_stack_); }

  // Replays the group undo moved last, oldest record first; absent when there is nothing to redo.
  std::optional<std::vector<I>> redo() {
    auto group = move_top_group(redo_stack_, undo_stack_);
    if (group) std::ranges::reverse(*group);
    return group;
  }

  // Forgets every record on both stacks: the owner replaced what they
  // describe, so none of them may be applied again.
  void clear() {
    undo_stack_.clear();
    redo_stack_.clear();
  }

  // Both stacks keep a group's records in the order they were pushed, newest last.
  const std::deque<I>& undo_stack() const { return undo_stack_; }
  const std::deque<I>& redo_stack() const { return redo_stack_; }
  std::uint64_t current_group_ix() const { return current_group_ix_; }

  bool is_applying = false;

 private:
  // Removes the group on top of `from`, newest first, and puts copies on
  // `to` in their original order, so that moving a group there and back
  // leaves both stacks as they were.
  static std::optional<std::vector<I>> move_top_group(std::deque<I>& from, std::deque<I>& to) {
    if (from.empty()) return std::nullopt;
    const std::uint64_t group_ix = from.back().group_ix();
    std::vector<I> group;
    // Group indices never fall up the undo stack nor rise up the redo stack, so a group is one run on top.
    do {
      group.push_back(std::move(from.back()));
      from.pop_back();
    } while (!from.empty() && from.back().group_ix() == group_ix);
    for (auto item = group.rbegin(); item != group.rend(); ++item) to.push_back(*item);
    return group;
  }

  std::deque<I> undo_stack_;
  std::deque<I> redo_stack_;
  std::optional<Duration> group_interval_;
  std::size_t max_len_;
  MonotonicClock clock_;
  std::chrono::steady_clock::time_point last_push_at_;
  std::uint64_t current_group_ix_ = 0;
};

}  // namespace xsystem::xhistory
