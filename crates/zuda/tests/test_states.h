#pragma once

// State types shared by the framework's tests.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/entity_counter.h"
#include "zuda/event/event_emitter.h"

namespace zuda::tests {

struct Changed {
  int value = 0;
};
struct Closed {};

struct Counter {
  static constexpr std::string_view type_name = "zuda::tests::Counter";
  using Events = event::Emits<Changed, Closed>;
  int value = 0;
};

// Holds another entity, as a component holds the entities it wraps.
struct Holder {
  static constexpr std::string_view type_name = "zuda::tests::Holder";
  using Events = event::Emits<Changed>;
  std::optional<Entity<Counter>> held;
  std::vector<Subscription> subscriptions;
};

// Reports its own destruction. Neither copied nor moved, so every report is
// of a real state.
struct Tracked {
  static constexpr std::string_view type_name = "zuda::tests::Tracked";
  Tracked(std::string name, std::function<void(const std::string&)> on_destroy)
      : name(std::move(name)), on_destroy(std::move(on_destroy)) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  std::string name;
  std::function<void(const std::string&)> on_destroy;
  std::optional<Entity<Tracked>> held;
  ~Tracked() {
    if (on_destroy) on_destroy(name);
  }
};

inline Entity<Counter> new_counter(App& app, int value = 0) {
  return app.new_entity<Counter>([value](Context<Counter>&) { return Counter{value}; });
}

inline std::uint64_t count_of(App& app, const AnyEntity& entity) {
  return app.entity_manager().counter().count(entity.entity_id()).value_or(0);
}

}  // namespace zuda::tests
