/*
 * Ties the lifetime of a handle to one reference in the entity counter. Copies add a reference,
 * moves pass it on, and destruction gives it back; a null counter marks a handle that owns none.
 */
#include "zuda/entity/any_entity.h"

#include <fmt/core.h>

#include <utility>

#include "zuda/entity/entity_counter.h"

namespace zuda::entity {

AnyEntity::AnyEntity(const AnyEntity& other)
    : counter_(other.counter_), entity_id_(other.entity_id_), type_id_(other.type_id_) {
  if (counter_) counter_->increment(entity_id_);
}

AnyEntity::AnyEntity(AnyEntity&& other) noexcept
    : counter_(std::move(other.counter_)),
      entity_id_(std::exchange(other.entity_id_, EntityId{})),
      type_id_(other.type_id_) {}

AnyEntity& AnyEntity::operator=(const AnyEntity& other) {
  // The temporary takes its reference before the move assignment releases the old one.
  if (this != &other) *this = AnyEntity(other);
  return *this;
}

AnyEntity& AnyEntity::operator=(AnyEntity&& other) noexcept {
  if (this != &other) {
    release();
    counter_ = std::move(other.counter_);
    entity_id_ = std::exchange(other.entity_id_, EntityId{});
    type_id_ = other.type_id_;
  }
  return *this;
}

AnyEntity::~AnyEntity() { release(); }

void AnyEntity::release() {
  if (counter_) {
    counter_->decrement(entity_id_);
    // Makes a second release do nothing.
    counter_.reset();
  }
}

AnyWeakEntity AnyEntity::downgrade() const { return AnyWeakEntity(entity_id_, type_id_, counter_); }

std::string AnyEntity::debug_string() const {
  return fmt::format("AnyEntity {{ entity_id: {} }}", entity_id_.as_u64());
}

std::optional<AnyEntity> AnyWeakEntity::upgrade() const {
  if (!counter_ || !counter_->try_increment(entity_id_)) return std::nullopt;
  // The successful try_increment already took this reference, so the new handle adopts it without
  // counting again.
  return AnyEntity(entity_id_, type_id_, counter_);
}

}  // namespace zuda::entity
