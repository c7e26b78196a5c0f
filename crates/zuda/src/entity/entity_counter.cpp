/*
 * Counts the handles of each entity in slots that are reused under new versions. An odd version
 * means live and an even one free. Counts change atomically under the shared lock, while the slot
 * list, the free list and the dropped list change under the exclusive one. A count that reaches
 * zero only queues its id; the slot becomes free when release_dropped drains the queue.
 */
#include "zuda/entity/entity_counter.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

#include "xlog/fatal.h"

namespace zuda::entity {
namespace {

constexpr const char* kCleanedUpOnce = "model should be cleaned up at most one time";

}  // namespace

EntityCounter::EntityCounter() {
  // The sentinel at index 0 keeps index 0 from ever being handed out.
  slots_.emplace_back(0, 0);
}

EntityCounter::Slot* EntityCounter::find(EntityId id) {
  if (id.index >= slots_.size()) return nullptr;
  Slot& slot = slots_[id.index];
  // The version check turns away stale ids: once slot 5 is reused as version 3, an id with version
  // 1 finds nothing. The odd check also rejects the sentinel.
  return slot.version == id.version && (slot.version & 1u) != 0 ? &slot : nullptr;
}

const EntityCounter::Slot* EntityCounter::find(EntityId id) const {
  return const_cast<EntityCounter*>(this)->find(id);
}

EntityId EntityCounter::allocate(std::uint64_t count) {
  std::unique_lock guard(lock_);
  if (live_count_ + 1 > kMaxLive) xlog::fatal("entity counter overflow: too many live entities");
  std::uint32_t index;
  // Free slots are chained through next_free, and a head equal to slots_.size() means the chain is
  // empty. With 3 slots and slot 1 freed, the head is 1 and its next_free is 3; reusing slot 1
  // puts the head back to 3.
  if (first_free_ < slots_.size()) {
    index = first_free_;
    Slot& slot = slots_[index];
    first_free_ = slot.next_free;
    // Turns a free even version into the next odd one, such as 2 into 3.
    slot.version |= 1u;
    slot.count.store(count, std::memory_order_relaxed);
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back(1, count);
    first_free_ = static_cast<std::uint32_t>(slots_.size());
  }
  ++live_count_;
  return EntityId{slots_[index].version, index};
}

std::vector<EntityId> EntityCounter::release_dropped() {
  // A drop that lands after this check is taken by the next drain.
  if (!has_dropped_.load(std::memory_order_acquire)) return {};
  std::unique_lock guard(lock_);
  // Cleared under the exclusive lock, which decrement also holds to queue an id and set the flag,
  // so no queued id is left without it.
  has_dropped_.store(false, std::memory_order_relaxed);
  std::vector<EntityId> released = std::exchange(dropped_ids_, {});
  for (EntityId id : released) {
    Slot* slot = find(id);
    if (slot == nullptr) xlog::fatal("a dropped entity id is no longer in the count map");
    slot->next_free = first_free_;
    first_free_ = id.index;
    --live_count_;
    ++slot->version;  // even: free; wraps at 2^32
  }
  return released;
}

void EntityCounter::detach_store() {
  std::unique_lock guard(lock_);
  // From here on increment and decrement return early, so handles that outlive the store change
  // nothing.
  store_attached_ = false;
}

bool EntityCounter::increment(EntityId id) {
  std::shared_lock guard(lock_);
  if (!store_attached_) return false;
  Slot* slot = find(id);
  if (slot == nullptr) xlog::fatal(kCleanedUpOnce);
  // A previous count of zero means the entity is already queued for release and must not be
  // revived.
  if (slot->count.fetch_add(1, std::memory_order_relaxed) == 0) {
    xlog::fatal("assertion failed: previous count != 0: model should be cleaned up at most one time");
  }
  return true;
}

void EntityCounter::decrement(EntityId id) {
  {
    // The inner scope ends this shared lock before the exclusive one is taken; one thread holding
    // both would block itself.
    std::shared_lock guard(lock_);
    if (!store_attached_) return;
    Slot* slot = find(id);
    if (slot == nullptr) xlog::fatal(kCleanedUpOnce);
    const std::uint64_t previous = slot->count.fetch_sub(1, std::memory_order_acq_rel);
    if (previous == 0) {
      xlog::fatal("assertion failed: previous count != 0: model should be cleaned up at most one time");
    }
    if (previous != 1) return;
  }
  // This decrement took the count to zero, and no other can: the id is
  // appended exactly once. It cannot be freed in between, because only ids on
  // the dropped list are freed.
  std::unique_lock guard(lock_);
  dropped_ids_.push_back(id);
  has_dropped_.store(true, std::memory_order_release);
}

bool EntityCounter::try_increment(EntityId id) {
  std::shared_lock guard(lock_);
  if (!store_attached_) return false;
  Slot* slot = find(id);
  if (slot == nullptr) return false;
  std::uint64_t current = slot->count.load(std::memory_order_relaxed);
  // A failed exchange reloads the current count, so zero is tested again on each try. A plain add
  // could lift a dead entity from 0 to 1.
  do {
    if (current == 0) return false;
  } while (!slot->count.compare_exchange_weak(current, current + 1, std::memory_order_relaxed));
  return true;
}

std::optional<std::uint64_t> EntityCounter::count(EntityId id) const {
  std::shared_lock guard(lock_);
  const Slot* slot = find(id);
  if (slot == nullptr) return std::nullopt;
  return slot->count.load(std::memory_order_relaxed);
}

std::uint32_t EntityCounter::live_count() const {
  std::shared_lock guard(lock_);
  return live_count_;
}

std::vector<EntityId> EntityCounter::dropped_ids() const {
  std::shared_lock guard(lock_);
  return dropped_ids_;
}

}  // namespace zuda::entity
