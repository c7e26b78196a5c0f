#pragma once

// Entity<T> and WeakEntity<T>: the strong and weak handles of an entity whose
// state is a T. They are AnyEntity and AnyWeakEntity with the state type fixed
// (same fields, same counting rules, see any_entity.h); T names the type in
// messages and debug text through xstd::type_name<T>().
//
// The operations that need the application (update, read) are declared here
// and defined in zuda/app/app.h; include that header to call them.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "xlog/location.h"
#include "xstd/type_id.h"
#include "zuda/entity/any_entity.h"
#include "xstd/shared_string.h"

namespace zuda::app {
class App;
}

namespace zuda::entity {

template <typename T>
class WeakEntity;

template <typename T>
class Entity : public AnyEntity {
 public:
  using State = T;

  static constexpr std::string_view type_name() { return xstd::type_name<T>(); }

  WeakEntity<T> downgrade() const { return WeakEntity<T>(AnyEntity::downgrade()); }

  // Leases the state for `f(T&, Context<T>&)`; the same as App::update_entity.
  template <typename F>
  decltype(auto) update(app::App& app, F&& f, xlog::Location caller = xlog::Location::current()) const;

  // The stored state, read in place (marks the entity accessed). Stops the
  // program while the state is leased out.
  const T& read(const app::App& app, xlog::Location caller = xlog::Location::current()) const;

  // "Entity { entity_id: 4294967297, type_name: \"zuda::...::Type\" }"
  std::string debug_string() const {
    return fmt::format("Entity {{ entity_id: {}, type_name: {} }}", entity_id().as_u64(),
                       xstd::debug_quoted(type_name()));
  }

 private:
  friend class AnyEntity;
  friend class EntityManager;
  friend class WeakEntity<T>;

  explicit Entity(AnyEntity handle) : AnyEntity(std::move(handle)) {}
};

template <typename T>
class WeakEntity : public AnyWeakEntity {
 public:
  // A handle that never pointed at an entity: upgrades fail.
  WeakEntity() = default;

  std::optional<Entity<T>> upgrade() const {
    auto strong = AnyWeakEntity::upgrade();
    if (!strong) return std::nullopt;
    return Entity<T>(std::move(*strong));
  }

  // Runs `f(T&, Context<T>&)` through App::update_entity while the entity is
  // alive. Returns whether it ran (bool) for a closure without a result, else
  // the result as an optional; a released entity runs nothing and reports
  // nothing.
  template <typename F>
  auto update(app::App& app, F&& f) const;

 private:
  friend class Entity<T>;

  explicit WeakEntity(AnyWeakEntity weak) : AnyWeakEntity(std::move(weak)) {}
};

}  // namespace zuda::entity
