#pragma once

// The load-time registry of action types. Each action type owns one
// MacroActionBuilder node with static storage; constructing the node links it
// into a lock-free list before main() runs, so registration has no
// initialisation-order problem. The list is read once, when the application
// builds its ActionManager from it.
//
// Nodes are made by ZUDA_ACTIONS / ZUDA_REGISTER_ACTION (zuda/action/action.h).

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "xstd/error.h"
#include "xstd/type_id.h"

namespace zuda::action {

class Action;
using BoxedAction = std::unique_ptr<Action>;

// Builds an action of one type from JSON data (objects keep their key order).
using BuildAction = xstd::Result<BoxedAction> (*)(const nlohmann::ordered_json& data);
// The JSON schema of an action type's data; none for fieldless actions.
using ActionJsonSchema = std::optional<nlohmann::ordered_json> (*)();

// What one action type registers.
struct ActionRegistration {
  std::string_view name;
  BuildAction build = nullptr;
  ActionJsonSchema json_schema = nullptr;
  // Further names the same type can be built under.
  std::span<const std::string_view> deprecated_aliases = {};
  xstd::TypeId type_id;
  std::optional<std::string_view> first_note = {};
  std::optional<std::string_view> second_note = {};
};

// One node of the registry.
class MacroActionBuilder {
 public:
  using Builder = ActionRegistration (*)();

  // Links the node into the registry; the node must live for the whole program.
  explicit MacroActionBuilder(Builder builder) noexcept;
  MacroActionBuilder(const MacroActionBuilder&) = delete;
  MacroActionBuilder& operator=(const MacroActionBuilder&) = delete;

  ActionRegistration registration() const { return builder_(); }
  const MacroActionBuilder* next() const { return next_; }

 private:
  Builder builder_;
  const MacroActionBuilder* next_ = nullptr;
};

// The node added last; following next() visits nodes in the reverse of their
// construction order.
const MacroActionBuilder* registry_head();

// Every registration, in registry order (last constructed first).
std::vector<ActionRegistration> registered_actions();

// The schema function of fieldless actions: always none.
std::optional<nlohmann::ordered_json> no_json_schema();

}  // namespace zuda::action
