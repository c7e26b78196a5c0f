#pragma once

// EntityManager: the entity store inside the application. It owns the state of
// every entity as a boxed value keyed by EntityId, allocates ids, lends a state
// out for an update (the lease) and takes it back, gives read access, records
// which entities were touched, and hands the states of released entities to the
// effect flush.
//
// Rules:
// - States live in a slot array indexed by the id's index; a slot is vacant or
//   holds a version and a state. Lookups are one bounds check and one version
//   compare. The id space belongs to the EntityCounter.
// - Creation is reserve (an id with count 1, no state yet), then build, then
//   insert. An update is lease, use, put back; the Lease guard puts the state
//   back when it goes, on every path. While a state is out, get and lease of
//   that id stop the program: that is how re-entering an entity is caught.
// - Every get, lease and insert marks the id accessed. The set shrinks by
//   releases and when a window starts drawing (clear_accessed); callers
//   compare copies taken before and after a step. Ids are
//   dense, so the set is kept as one version per index: marking needs no
//   hashing, and an index remembers only its newest accessed id.
// - A recording (begin_recording .. end_recording) lists every id marked
//   while it lasts, also those already in the set: what a piece of drawing
//   read, whoever read it first. Recordings nest: each tells apart what was
//   read while it was the innermost one and what its nested ones read.
// - drain_dropped frees the ids whose last strong handle went and returns
//   their states to the flush, which decides when they are destroyed.
// - Main thread only; the counter is the one piece shared with other threads.
//   On destruction the remaining states are destroyed in index order (handles
//   they hold still count), then the counter is detached from handles.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "xlog/location.h"
#include "xstd/type_id.h"
#include "zuda/entity/any_entity.h"
#include "zuda/entity/entity.h"
#include "zuda/entity/entity_id.h"
#include "zuda/util/any_box.h"
#include "zuda/util/borrow_cell.h"

namespace zuda::entity {

class EntityCounter;

using EntityIdSet = std::unordered_set<EntityId, EntityIdHash>;

class EntityManager {
 public:
  // A state lent out of the store; destroying the lease puts it back.
  class Lease {
   public:
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { manager_.insert(id_, std::move(state_)); }

    // The state as a T; any other type stops the program.
    template <typename T>
    T& state_as(xlog::Location caller = xlog::Location::current()) {
      if (T* typed = state_.downcast<T>()) return *typed;
      type_mismatch(xstd::TypeId::of<T>(), state_.type_id(), caller);
    }

   private:
    friend class EntityManager;
    Lease(EntityManager& manager, EntityId id, util::AnyBox state)
        : manager_(manager), id_(id), state_(std::move(state)) {}

    EntityManager& manager_;
    EntityId id_;
    util::AnyBox state_;
  };

  EntityManager();
  ~EntityManager();
  EntityManager(const EntityManager&) = delete;
  EntityManager& operator=(const EntityManager&) = delete;

  // A strong handle to a new id with count 1; no state exists yet.
  template <typename T>
  Entity<T> reserve() {
    return Entity<T>(reserve_any(xstd::TypeId::of<T>()));
  }

  // Stores `state` under `id` and marks the id accessed. A state of an older
  // version than the one in the slot is destroyed at once.
  void insert(EntityId id, util::AnyBox state);

  // The stored T. Stops the program with "cannot read <T> while it is already
  // being updated" when the state is leased, not stored yet, released or of
  // another type.
  template <typename T>
  const T& get(const Entity<T>& entity, xlog::Location caller = xlog::Location::current()) const {
    const util::AnyBox* state = find_marking_accessed(entity.entity_id());
    const T* typed = state != nullptr ? state->downcast<T>() : nullptr;
    if (typed == nullptr) stop("cannot read ", Entity<T>::type_name(), caller);
    return *typed;
  }

  // Takes the state out until the lease goes. Stops the program with "cannot
  // lease <T> while it is already being updated" when it is not stored. The
  // caller checks the type (Lease::state_as).
  template <typename T>
  Lease lease(const Entity<T>& entity, xlog::Location caller = xlog::Location::current()) {
    return lease_any(entity.entity_id(), Entity<T>::type_name(), caller);
  }

  void extend_accessed(const EntityIdSet& ids);
  // Empties the accessed set: a window does so before it draws, so what it
  // finds in the set afterwards is what that draw read.
  void clear_accessed();
  // A copy of the accessed set.
  EntityIdSet accessed_ids() const;
  // What a recording listed, each id once: `own`, marked while it was the
  // innermost recording; `all`, those and what its nested recordings listed.
  struct Recorded {
    EntityIdSet own;
    EntityIdSet all;
  };
  // Starts a recording of the ids marked from now on.
  void begin_recording();
  // Ends the innermost recording.
  Recorded end_recording();

  // The released entities with their states, in the order their counts
  // reached zero. Reservations dropped before their insert yield nothing.
  std::vector<std::pair<EntityId, util::AnyBox>> drain_dropped();

  // Number of stored states (leased ones excluded).
  std::size_t stored_count() const { return occupied_; }
  const EntityCounter& counter() const { return *counter_; }

 private:
  struct Slot {
    std::uint32_t version = 0;
    util::AnyBox state;  // empty: vacant
  };

  // The accessed set: the version of the accessed id at each index, 0 for none.
  struct AccessedIds {
    std::vector<std::uint32_t> versions;
    struct Recording {
      std::vector<EntityId> own;
      std::vector<EntityId> nested;
    };
    // The open recordings, innermost last.
    std::vector<Recording> recordings;
    void insert(EntityId id);
    void erase(EntityId id);
  };

  AnyEntity reserve_any(xstd::TypeId type);
  Lease lease_any(EntityId id, std::string_view type_name, xlog::Location caller);
  const util::AnyBox* find_marking_accessed(EntityId id) const;

  [[noreturn]] static void stop(std::string_view verb, std::string_view type_name, xlog::Location caller);
  [[noreturn]] static void type_mismatch(xstd::TypeId expected, xstd::TypeId found, xlog::Location caller);

  std::vector<Slot> states_;
  std::size_t occupied_ = 0;
  mutable util::BorrowCell<AccessedIds> accessed_ids_;
  std::shared_ptr<EntityCounter> counter_;
};

}  // namespace zuda::entity
