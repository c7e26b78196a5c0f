#pragma once

// EntityCounter: the reference counts of every live entity, shared between the
// entity store and every handle. It is the one part of the entity system that
// other threads touch: handles are cloned, dropped and upgraded on any thread.
//
// Rules:
// - The counts live in a slot map indexed by the id's index; a slot's version
//   is odd while its id is live. Freed slots are reused most-recently-freed
//   first, each reuse with a newer version, so stale ids never match.
// - A read-write lock guards the whole counter. Clone, upgrade and drop take
//   the shared mode and change the count atomically; the drop that takes a
//   count from 1 to 0 then takes the exclusive mode to append the id to the
//   dropped list. Exactly one decrement reaches zero, so each id is appended
//   once. Allocating and freeing ids (the store's reserve and drain, on the
//   main thread) take the exclusive mode.
// - The lock prefers writers: handle traffic on other threads never keeps
//   the main thread waiting for more than the handle operations already
//   under way.
// - A count that reached zero never rises again: upgrades refuse it and a
//   clone of it stops the program.
// - The store owns the counter's lifetime as a store; handles share the block
//   itself (std::shared_ptr), so it outlives the store. Once the store has
//   detached, every handle operation is a no-op: clones count nothing, drops
//   queue nothing, upgrades fail.
//
// No lock is held while any other code runs.

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "zuda/entity/entity_id.h"
#include "zuda/util/writer_preferring_mutex.h"

namespace zuda::entity {

class EntityCounter {
 public:
  // At most this many ids are live at once.
  static constexpr std::uint32_t kMaxLive = 4'294'967'294u;

  EntityCounter();
  EntityCounter(const EntityCounter&) = delete;
  EntityCounter& operator=(const EntityCounter&) = delete;

  // ---- Store side (main thread; exclusive lock) ----

  // A new live id whose count starts at `count`.
  EntityId allocate(std::uint64_t count);
  // Takes the dropped ids, in the order their counts reached zero, and frees
  // their slots. A dropped id that is no longer live stops the program.
  std::vector<EntityId> release_dropped();
  // The store is going away: from now on handle operations do nothing.
  void detach_store();

  // ---- Handle side (any thread; shared lock) ----

  // Strong clone. False when the store is gone (nothing counted).
  bool increment(EntityId id);
  // Strong drop; the last one queues the id for release.
  void decrement(EntityId id);
  // Weak upgrade: counts the id only while its count is above zero.
  bool try_increment(EntityId id);

  // ---- Inspection ----

  // The count of a live id.
  std::optional<std::uint64_t> count(EntityId id) const;
  std::uint32_t live_count() const;
  // Ids waiting for release, oldest first.
  std::vector<EntityId> dropped_ids() const;

 private:
  struct Slot {
    Slot(std::uint32_t version, std::uint64_t count) : version(version), count(count) {}
    // Moves happen only while the slot array grows, under the exclusive lock.
    Slot(Slot&& other) noexcept
        : version(other.version), next_free(other.next_free), count(other.count.load(std::memory_order_relaxed)) {}

    std::uint32_t version;
    std::uint32_t next_free = 0;  // meaningful while free (even version)
    std::atomic<std::uint64_t> count;
  };

  // The slot of a live id, or null. Callers hold the lock in either mode.
  Slot* find(EntityId id);
  const Slot* find(EntityId id) const;

  mutable util::WriterPreferringMutex lock_;
  std::vector<Slot> slots_;
  std::uint32_t first_free_ = 1;
  std::uint32_t live_count_ = 0;
  std::vector<EntityId> dropped_ids_;
  // Whether dropped_ids_ may be non-empty: lets the flush, which drains before
  // every effect, skip the exclusive lock when nothing was dropped.
  std::atomic<bool> has_dropped_{false};
  bool store_attached_ = true;
};

}  // namespace zuda::entity
