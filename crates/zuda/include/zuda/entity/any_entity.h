#pragma once

// Handles to entities: state owned by the application's entity store and
// reached only through handles.
//
// - AnyEntity is a strong handle: it keeps its entity alive and is counted.
//   Copying one clones it (+1), destroying one drops it (-1); the drop of the
//   last strong handle queues the entity for release, and the next effect
//   flush releases it.
// - AnyWeakEntity is not counted; it upgrades to a strong handle while the
//   entity is alive (count above zero), and never after.
// - Handles may be copied, moved, dropped, upgraded and downgraded on any
//   thread. A moved-from handle is inert: it counts nothing and matches no
//   entity.
// - Handles share the store's count block, not the store: after the store is
//   destroyed every handle operation is a no-op and upgrades fail.
//
// Entity<T> and WeakEntity<T> (entity.h) are the typed forms.

#include <memory>
#include <optional>
#include <string>

#include "xstd/type_id.h"
#include "zuda/entity/entity_id.h"

namespace zuda::entity {

class EntityCounter;
class EntityManager;
class AnyWeakEntity;
template <typename T>
class Entity;

class AnyEntity {
 public:
  AnyEntity(const AnyEntity& other);
  AnyEntity(AnyEntity&& other) noexcept;
  AnyEntity& operator=(const AnyEntity& other);
  AnyEntity& operator=(AnyEntity&& other) noexcept;
  ~AnyEntity();

  EntityId entity_id() const { return entity_id_; }
  xstd::TypeId type_id() const { return type_id_; }

  AnyWeakEntity downgrade() const;

  // A typed clone when the state type is T.
  template <typename T>
  std::optional<Entity<T>> downcast() const {
    if (type_id_ != xstd::TypeId::of<T>()) return std::nullopt;
    return Entity<T>(*this);
  }

  // "AnyEntity { entity_id: 4294967297 }"
  std::string debug_string() const;

  friend bool operator==(const AnyEntity& a, const AnyEntity& b) { return a.entity_id_ == b.entity_id_; }

 private:
  friend class AnyWeakEntity;
  friend class EntityManager;

  // Takes over a count the caller has already made for this handle.
  AnyEntity(EntityId id, xstd::TypeId type, std::shared_ptr<EntityCounter> counter)
      : counter_(std::move(counter)), entity_id_(id), type_id_(type) {}

  void release();

  std::shared_ptr<EntityCounter> counter_;
  EntityId entity_id_;
  xstd::TypeId type_id_;
};

class AnyWeakEntity {
 public:
  // A handle that never pointed at an entity: upgrades fail.
  AnyWeakEntity() = default;

  EntityId entity_id() const { return entity_id_; }
  xstd::TypeId type_id() const { return type_id_; }

  // A counted strong handle while the entity is alive.
  std::optional<AnyEntity> upgrade() const;

  friend bool operator==(const AnyWeakEntity& a, const AnyWeakEntity& b) {
    return a.entity_id_ == b.entity_id_;
  }

 private:
  friend class AnyEntity;

  AnyWeakEntity(EntityId id, xstd::TypeId type, std::shared_ptr<EntityCounter> counter)
      : counter_(std::move(counter)), entity_id_(id), type_id_(type) {}

  std::shared_ptr<EntityCounter> counter_;
  EntityId entity_id_;
  xstd::TypeId type_id_ = xstd::TypeId::of<void>();
};

}  // namespace zuda::entity
