#pragma once

// The tables the application builds once from the action registry: how to
// build an action from its name (or a deprecated alias) and JSON data, and the
// name of each action type. Immutable after construction; owned by the App.
//
// Two types registering the same name, or an alias that repeats a name or an
// alias, is a programming error and stops the program while the tables are
// built.

#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "xstd/error.h"
#include "xstd/type_id.h"
#include "zuda/action/action_registry.h"

namespace zuda::action {

struct ActionData {
  BuildAction build = nullptr;
  ActionJsonSchema json_schema = nullptr;
};

class ActionManager {
 public:
  // From the load-time registry.
  ActionManager();
  // From the given registrations, in the order given.
  explicit ActionManager(std::span<const ActionRegistration> registrations);

  // Builds the action registered under `name` (or an alias of it); fieldless
  // actions ignore the data. Fails when no action has that name.
  xstd::Result<BoxedAction> build_action(std::string_view name, const nlohmann::ordered_json& data) const;
  xstd::Result<BoxedAction> build_action(std::string_view name) const;

  std::optional<std::string_view> name_for_type(xstd::TypeId type) const;
  // The name an alias stands for.
  std::optional<std::string_view> alias_target(std::string_view alias) const;
  std::optional<std::string_view> first_note(std::string_view name) const;
  std::optional<std::string_view> second_note(std::string_view name) const;
  // Every name and alias, in registration order (each type's aliases before its name).
  std::span<const std::string_view> all_action_names() const { return all_names_; }

 private:
  std::unordered_map<std::string_view, ActionData> builders_by_name_;
  std::unordered_map<xstd::TypeId, std::string_view> names_by_type_;
  std::unordered_map<std::string_view, std::string_view> aliases_;
  std::unordered_map<std::string_view, std::string_view> first_notes_;
  std::unordered_map<std::string_view, std::string_view> second_notes_;
  std::vector<std::string_view> all_names_;
};

}  // namespace zuda::action
