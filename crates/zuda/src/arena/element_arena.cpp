#include "zuda/arena/element_arena.h"

#include "xlog/fatal.h"

namespace zuda::arena::detail {
namespace {

// Plain thread-locals without destructors, so they can still be read while
// and after the thread's arena is torn down.
constinit thread_local bool arena_destroyed = false;
constinit thread_local bool arena_borrowed = false;

struct ThreadArena {
  Arena arena{kElementArenaChunkSize};

  // Marked before the arena clears, so destructors of its values cannot reach it.
  ~ThreadArena() { arena_destroyed = true; }
};

Arena& this_thread_arena(xlog::Location caller) {
  if (arena_destroyed) {
    xlog::fatal("the element arena of this thread was already destroyed", caller);
  }
  thread_local ThreadArena holder;
  return holder.arena;
}

}  // namespace

ArenaBorrow::ArenaBorrow(xlog::Location caller) : arena_(this_thread_arena(caller)) {
  if (arena_borrowed) xlog::fatal("the element arena is already borrowed on this thread", caller);
  arena_borrowed = true;
}

ArenaBorrow::~ArenaBorrow() { arena_borrowed = false; }

}  // namespace zuda::arena::detail
