/*
 * Lends tree-sitter objects out of two mutex-guarded stacks, one for parsers and one for query
 * cursors. The Pooled constructors take an object and set its ranges and limits afresh, since it
 * may carry a previous holder's settings, and the destructors put it back.
 */
#include "tree_sitter_pool.h"

#include <limits>
#include <mutex>
#include <vector>

#include "xlog/fatal.h"
#include "xstd/no_destroy.h"

namespace syntax::detail {

namespace {

// Idle objects, the most recently returned last. Never destroyed: a thread
// may still return a handle while the process exits.
template <typename T>
class Pool {
 public:
  template <typename Make>
  T* take(Make make) {
    {
      const std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        T* taken = idle_.back();
        idle_.pop_back();
        return taken;
      }
    }
    // Runs after the lock is released, so creating an object holds up no other thread.
    return make();
  }
  void give_back(T* object) {
    const std::lock_guard lock(mutex_);
    idle_.push_back(object);
  }
  std::size_t size() const {
    const std::lock_guard lock(mutex_);
    return idle_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<T*> idle_;
};

Pool<TSParser>& parsers() {
  static xstd::NoDestroy<Pool<TSParser>> pool;
  return *pool;
}

Pool<TSQueryCursor>& query_cursors() {
  static xstd::NoDestroy<Pool<TSQueryCursor>> pool;
  return *pool;
}

}  // namespace

template <>
Pooled<TSParser>::Pooled() : object_(parsers().take(ts_parser_new)) {
  if (!ts_parser_set_included_ranges(object_, nullptr, 0)) xlog::fatal("parser included ranges should be reset");
}

template <>
Pooled<TSParser>::~Pooled() {
  // Has to come before give_back, after which another thread may take the parser. The language
  // stays set, so the next holder must choose its own.
  ts_parser_reset(object_);  // drops what an unfinished parse left behind
  parsers().give_back(object_);
}

template <>
Pooled<TSQueryCursor>::Pooled() : object_(query_cursors().take(ts_query_cursor_new)) {
  // As the end of both ranges, 4294967295 excludes nothing, whatever ranges the cursor had before.
  constexpr auto kLast = std::numeric_limits<std::uint32_t>::max();
  ts_query_cursor_set_byte_range(object_, 0, kLast);
  ts_query_cursor_set_point_range(object_, TSPoint{0, 0}, TSPoint{kLast, kLast});
  ts_query_cursor_set_match_limit(object_, kQueryMatchLimit);
}

template <>
Pooled<TSQueryCursor>::~Pooled() {
  query_cursors().give_back(object_);
}

std::size_t idle_parser_count() { return parsers().size(); }
std::size_t idle_query_cursor_count() { return query_cursors().size(); }

}  // namespace syntax::detail
