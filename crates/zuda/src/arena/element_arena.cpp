#include "zuda/arena/element_arena.h"

#include "xlog/fatal.h"

namespace zuda::arena::detail {
namespace {

enum class ArenaState : unsigned char { Absent, Alive, Destroyed };

// Plain thread-locals without destructors, so they can still be read while
// and after the thread's arena is torn down.
constinit thread_local ArenaState arena_state = ArenaState::Absent;
constinit thread_local bool arena_borrowed = false;

struct ThreadArena {
  Arena arena{kElementArenaChunkSize};

  ThreadArena() { arena_state = ArenaState::Alive; }
  // Marked before the arena clears, so destructors of its values cannot reach it.
  ~ThreadArena() { arena_state = ArenaState::Destroyed; }
};

Arena& this_thread_arena(xlog::Location caller) {
  if (arena_state == ArenaState::Destroyed) {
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
