#pragma once

// VecEntity<T>: a handle to an entity whose state is an ordered list of child
// entities of state T, one per record. The list is replaced as a whole when
// the records change, grown at either end, searched, read and updated child
// by child.
//
// - Every child is an entity of its own: its state is the item that was
//   added, and other code may observe it, update it and keep handles to it.
//   The list holds one strong handle per child, so a child leaves with the
//   list unless something else holds it.
// - Changes are announced only as VecEntityEvent<T>, emitted by the list
//   entity (never a notification of it): Add (index, child) for an insertion,
//   Remove (index, child) for a removal, Clear when the list was emptied.
// - The list entity is reachable (entity()) for updates of its own, such as
//   dropping the children that match a filter.
//
//   VecEntity<Attachment> attachments(app);
//   attachments.replace(std::move(records), app);  // Clear, then Add 0, Add 1, ...
//   attachments.remove(1, app);                     // Remove 1
//   attachments.add_entity(existing, app);          // Add 2, the same entity
//
// Main thread only, like every entity.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/event_emitter.h"

namespace zuda::model {

template <typename T>
struct VecEntityEvent {
  // `entity` was inserted at `index` (its position after the insertion).
  struct Add {
    std::size_t index;
    entity::Entity<T> entity;
  };
  // `entity` was removed from `index`.
  struct Remove {
    std::size_t index;
    entity::Entity<T> entity;
  };
  // The list was emptied.
  struct Clear {};

  std::variant<Add, Remove, Clear> change;
};

// The state of a list entity: the children, first to last.
template <typename T>
struct VecEntityList {
  using Events = event::Emits<VecEntityEvent<T>>;

  std::vector<entity::Entity<T>> entities;
};

template <typename T>
class VecEntity {
 public:
  using List = VecEntityList<T>;
  using Event = VecEntityEvent<T>;

  // A new, empty list entity.
  explicit VecEntity(app::App& app) : entity_(app.new_entity<List>([](entity::Context<List>&) { return List{}; })) {}
  explicit VecEntity(entity::Entity<List> entity) noexcept : entity_(std::move(entity)) {}

  const entity::Entity<List>& entity() const noexcept { return entity_; }

  // Makes one new child per item, then, in one update of the list, puts
  // them in place of the old children: Clear, then Add 0, Add 1, ... in
  // order. (One update, not one per child: a list of thousands is replaced
  // when a long conversation opens.)
  void replace(std::vector<T> items, app::App& app) {
    std::vector<Entity<T>> children;
    children.reserve(items.size());
    for (T& item : items) children.push_back(new_child(std::move(item), app));
    entity_.update(app, [&](List& list, Context<List>& cx) {
      list.entities = children;
      cx.emit(Event{typename Event::Clear{}});
      for (std::size_t i = 0; i < children.size(); ++i) cx.emit(Event{typename Event::Add{i, std::move(children[i])}});
    });
  }

  // Appends a new child made of `item` (Add at the old length).
  VecEntity& add_entity_object(T item, app::App& app) {
    entity::Entity<T> child = new_child(std::move(item), app);
    entity_.update(app, [&](List& list, entity::Context<List>& cx) {
      list.entities.push_back(child);
      cx.emit(Event{typename Event::Add{list.entities.size() - 1, std::move(child)}});
    });
    return *this;
  }

  // Appends `child`, an entity made elsewhere, which the list now holds too
  // (Add at the old length).
  VecEntity& add_entity(entity::Entity<T> child, app::App& app) {
    entity_.update(app, [&](List& list, entity::Context<List>& cx) {
      list.entities.push_back(child);
      cx.emit(Event{typename Event::Add{list.entities.size() - 1, std::move(child)}});
    });
    return *this;
  }

  // Inserts a new child made of `item` in front of the others (Add at 0).
  VecEntity& add_entity_object_first(T item, app::App& app) {
    entity::Entity<T> child = new_child(std::move(item), app);
    entity_.update(app, [&](List& list, entity::Context<List>& cx) {
      list.entities.insert(list.entities.begin(), child);
      cx.emit(Event{typename Event::Add{0, std::move(child)}});
    });
    return *this;
  }

  // Removes the child at `index`; later children move down by one (Remove).
  // An index at or past the end (a row drawn before the list changed) changes
  // nothing and emits nothing. Returns whether a child was removed.
  bool remove(std::size_t index, app::App& app) {
    return entity_.update(app, [&](List& list, entity::Context<List>& cx) {
      if (index >= list.entities.size()) return false;
      entity::Entity<T> removed = std::move(list.entities[index]);
      list.entities.erase(list.entities.begin() + static_cast<std::ptrdiff_t>(index));
      cx.emit(Event{typename Event::Remove{index, std::move(removed)}});
      return true;
    });
  }

  // Removes, in one update of the list, every child whose state satisfies
  // `predicate`, keeping the others in order: a Remove for each, at its index
  // at the time. Returns how many were removed.
  template <typename Predicate>
  std::size_t remove_where(app::App& app, Predicate&& predicate) {
    return entity_.update(app, [&](List& list, entity::Context<List>& cx) {
      std::size_t removed = 0;
      for (std::size_t i = 0; i < list.entities.size();) {
        if (!std::invoke(predicate, list.entities[i].read(app))) {
          ++i;
          continue;
        }
        entity::Entity<T> child = std::move(list.entities[i]);
        list.entities.erase(list.entities.begin() + static_cast<std::ptrdiff_t>(i));
        cx.emit(Event{typename Event::Remove{i, std::move(child)}});
        ++removed;
      }
      return removed;
    });
  }

  // Releases every child and emits Clear, also when the list was empty.
  void clear(app::App& app) {
    entity_.update(app, [](List& list, entity::Context<List>& cx) {
      list.entities.clear();
      cx.emit(Event{typename Event::Clear{}});
    });
  }

  // Handles of the children, in order.
  std::vector<entity::Entity<T>> entities(const app::App& app) const { return entity_.read(app).entities; }

  // The first child whose state satisfies `predicate`, if any.
  template <typename Predicate>
  std::optional<entity::Entity<T>> entity(const app::App& app, Predicate&& predicate) const {
    for (const entity::Entity<T>& child : entity_.read(app).entities) {
      if (std::invoke(predicate, child.read(app))) return child;
    }
    return std::nullopt;
  }

  // The state of the first child that satisfies `predicate`, if any; valid
  // until that child is next updated or released.
  template <typename Predicate>
  const T* entity_object(const app::App& app, Predicate&& predicate) const {
    for (const entity::Entity<T>& child : entity_.read(app).entities) {
      const T& state = child.read(app);
      if (std::invoke(predicate, state)) return &state;
    }
    return nullptr;
  }

  // Runs `f(T&, entity::Context<T>&)` in an update of each child, in list order.
  template <typename F>
  void update_entity_objects(app::App& app, F&& f) {
    for (const entity::Entity<T>& child : entities(app)) child.update(app, f);
  }

  // "VecEntity { entity: Entity { entity_id: 4294967297, type_name: \"...\" } }"
  std::string debug_string() const { return fmt::format("VecEntity {{ entity: {} }}", entity_.debug_string()); }

 private:
  static entity::Entity<T> new_child(T item, app::App& app) {
    return app.new_entity<T>([&](entity::Context<T>&) -> T { return std::move(item); });
  }

  entity::Entity<List> entity_;
};

}  // namespace zuda::model
