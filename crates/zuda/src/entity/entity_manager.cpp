/*
 * Stores entity states at the slot index given by the counter, with the version telling reused
 * slots apart. The counter decides which ids live; drain_dropped collects the released ones and
 * hands their states to the caller. A lease moves the state out of its slot, so a lookup during an
 * update finds the slot empty. Inserts and lookups also note the id as accessed, both in a version
 * table and in the innermost recording.
 */
#include "zuda/entity/entity_manager.h"

#include <fmt/core.h>

#include <algorithm>
#include <string>

#include "xlog/fatal.h"
#include "zuda/entity/entity_counter.h"

namespace zuda::entity {

void EntityManager::AccessedIds::insert(EntityId id) {
  // Repeats are kept here and collapse when end_recording builds its sets.
  if (!recordings.empty()) recordings.back().own.push_back(id);
  if (id.index >= versions.size()) versions.resize(std::max<std::size_t>(id.index + 1, versions.size() * 2));
  // Zero stands for not accessed. The signed difference below stays right when versions wrap: 1
  // minus 4294967295 is 2, so version 1 counts as newer.
  std::uint32_t& version = versions[id.index];
  // Keep the newer of two ids of one index; the older one is released.
  if (version == 0 || static_cast<std::int32_t>(id.version - version) > 0) version = id.version;
}

void EntityManager::AccessedIds::erase(EntityId id) {
  // Erasing an old id leaves a newer one at the same index marked.
  if (id.index < versions.size() && versions[id.index] == id.version) versions[id.index] = 0;
}

EntityManager::EntityManager() : states_(1), counter_(std::make_shared<EntityCounter>()) {}

EntityManager::~EntityManager() {
  // States go first, in index order, while the counter still counts: handles
  // they hold are dropped and queued as usual. Each is taken out of its slot
  // before it is destroyed, so nothing sees a half-destroyed store.
  for (Slot& slot : states_) {
    util::AnyBox state = std::move(slot.state);
  }
  // Comes last, so handles outliving the manager no longer touch the counts.
  counter_->detach_store();
}

AnyEntity EntityManager::reserve_any(xstd::TypeId type) {
  // The count starts at 1, and the returned handle owns that reference. The slot has no state
  // until insert.
  const EntityId id = counter_->allocate(1);
  return AnyEntity(id, type, counter_);
}

void EntityManager::insert(EntityId id, util::AnyBox state) {
  auto accessed = accessed_ids_.borrow_mut();
  accessed->insert(id);
  if (id.index >= states_.size()) states_.resize(id.index + 1);
  Slot& slot = states_[id.index];
  if (!slot.state) {
    slot.version = id.version;
    slot.state = std::move(state);
    ++occupied_;
    return;
  }
  if (slot.version == id.version) {
    // The old state is destroyed with the parameter, after the local borrow of the accessed ids
    // has ended, so its destructor may use them.
    std::swap(slot.state, state);  // the old state goes with `state`
    return;
  }
  // Another version holds the slot: the newer one wins.
  const auto newer = static_cast<std::int32_t>(id.version - slot.version);
  if (newer < 0) return;  // `state` is older and goes
  slot.version = id.version;
  std::swap(slot.state, state);
}

const util::AnyBox* EntityManager::find_marking_accessed(EntityId id) const {
  // Marks the id even when the lookup then fails.
  accessed_ids_.borrow_mut()->insert(id);
  if (id.index >= states_.size()) return nullptr;
  const Slot& slot = states_[id.index];
  return slot.state && slot.version == id.version ? &slot.state : nullptr;
}

EntityManager::Lease EntityManager::lease_any(EntityId id, std::string_view type_name, xlog::Location caller) {
  if (find_marking_accessed(id) == nullptr) stop("cannot lease ", type_name, caller);
  // A leased state is held by the Lease and no longer counts as occupying its slot.
  --occupied_;
  return Lease(*this, id, std::move(states_[id.index].state));
}

void EntityManager::extend_accessed(const EntityIdSet& ids) {
  auto accessed = accessed_ids_.borrow_mut();
  for (const EntityId id : ids) accessed->insert(id);
}

void EntityManager::clear_accessed() {
  auto accessed = accessed_ids_.borrow_mut();
  // Clears the marks but keeps the table's size and any open recordings.
  std::fill(accessed->versions.begin(), accessed->versions.end(), 0);
}

EntityIdSet EntityManager::accessed_ids() const {
  auto accessed = accessed_ids_.borrow();
  EntityIdSet ids;
  for (std::uint32_t index = 0; index < accessed->versions.size(); ++index) {
    if (const std::uint32_t version = accessed->versions[index]) ids.insert(EntityId{version, index});
  }
  return ids;
}

void EntityManager::begin_recording() { accessed_ids_.borrow_mut()->recordings.emplace_back(); }

EntityManager::Recorded EntityManager::end_recording() {
  auto accessed = accessed_ids_.borrow_mut();
  if (accessed->recordings.empty()) xlog::fatal("end_recording without a recording");
  AccessedIds::Recording ended = std::move(accessed->recordings.back());
  accessed->recordings.pop_back();
  // The own set holds ids accessed directly in this recording, and all adds those of nested ones.
  // If the outer recording accesses A and the nested one B, the nested result is B in both sets,
  // while the outer has A as own and both in all.
  Recorded recorded{EntityIdSet(ended.own.begin(), ended.own.end()), {}};
  recorded.all = recorded.own;
  recorded.all.insert(ended.nested.begin(), ended.nested.end());
  if (!accessed->recordings.empty()) {
    // Passing the full set one level up is enough for deeper nesting, as each level passes it on
    // when it ends.
    std::vector<EntityId>& outer = accessed->recordings.back().nested;
    outer.insert(outer.end(), recorded.all.begin(), recorded.all.end());
  }
  return recorded;
}

std::vector<std::pair<EntityId, util::AnyBox>> EntityManager::drain_dropped() {
  const std::vector<EntityId> released = counter_->release_dropped();
  std::vector<std::pair<EntityId, util::AnyBox>> states;
  if (released.empty()) return states;
  auto accessed = accessed_ids_.borrow_mut();
  for (const EntityId id : released) {
    accessed->erase(id);
    // An id that was reserved but never inserted may lie beyond the table and has no state to
    // return.
    if (id.index >= states_.size()) continue;
    Slot& slot = states_[id.index];
    if (slot.state && slot.version == id.version) {
      --occupied_;
      // Moved out rather than destroyed here, so no state's destructor runs while the accessed ids
      // are borrowed.
      states.emplace_back(id, std::move(slot.state));
    }
  }
  return states;
}

void EntityManager::stop(std::string_view verb, std::string_view type_name, xlog::Location caller) {
  std::string message;
  message.append(verb).append(type_name).append(" while it is already being updated");
  xlog::fatal(message, caller);
}

void EntityManager::type_mismatch(xstd::TypeId expected, xstd::TypeId found, xlog::Location caller) {
  xlog::fatal(fmt::format("entity state is a {}, not the handle's {}", found.name(), expected.name()), caller);
}

}  // namespace zuda::entity
