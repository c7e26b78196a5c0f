/*
 * Builds actions from a name and JSON data. The constructor checks the registrations and spreads
 * them over lookup tables, which the other methods just read. An alias is a full key for building,
 * while type names and notes are stored under the action's main name.
 */
#include "zuda/action/action_manager.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "xlog/fatal.h"
#include "zuda/action/action.h"

namespace zuda::action {
namespace {

// How an action declaration lists its further names.
constexpr std::string_view kAliasDeclaration = "static constexpr deprecated_aliases";

template <typename Map>
std::optional<std::string_view> lookup(const Map& map, const typename Map::key_type& key) {
  const auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

}  // namespace

ActionManager::ActionManager() : ActionManager(registered_actions()) {}

ActionManager::ActionManager(std::span<const ActionRegistration> registrations) {
  for (const ActionRegistration& action : registrations) {
    const ActionData data{action.build, action.json_schema};
    // Names and aliases share this map, so an earlier action's alias clashes here too; that is why
    // the message points at the alias declaration.
    if (builders_by_name_.contains(action.name)) {
      xlog::fatal(fmt::format("Action with name `{}` already registered (might be registered in `{}`.",
                              action.name, kAliasDeclaration));
    }
    builders_by_name_.emplace(action.name, data);
    for (const std::string_view alias : action.deprecated_aliases) {
      // The action's own name is already in the map, so an alias that repeats it, or one listed
      // twice, is fatal as well.
      if (builders_by_name_.contains(alias)) {
        xlog::fatal(fmt::format("Action with name `{0}` already registered. `{0}` is specified in `{1}` for action `{2}`.",
                                alias, kAliasDeclaration, action.name));
      }
      builders_by_name_.emplace(alias, data);
      aliases_.emplace(alias, action.name);
      // Aliases precede their action's name in this list: name b with alias a gives a, b.
      all_names_.push_back(alias);
    }
    // If two registrations share a type, the later name wins.
    names_by_type_.insert_or_assign(action.type_id, action.name);
    all_names_.push_back(action.name);
    if (action.first_note) first_notes_.emplace(action.name, *action.first_note);
    if (action.second_note) second_notes_.emplace(action.name, *action.second_note);
  }
}

// An unknown name is an ordinary failure for the caller to handle, unlike the fatal clashes at
// construction. A builder's own error gains the requested name, which may be an alias.
xstd::Result<BoxedAction> ActionManager::build_action(std::string_view name,
                                                      const nlohmann::ordered_json& data) const {
  const auto found = builders_by_name_.find(name);
  if (found == builders_by_name_.end()) return xstd::fail("no action registered with the name \"{}\"", name);
  return xstd::context(found->second.build(data), fmt::format("building the action \"{}\"", name));
}

// Passes JSON null, leaving it to the action's builder whether it can do without data.
xstd::Result<BoxedAction> ActionManager::build_action(std::string_view name) const {
  return build_action(name, nlohmann::ordered_json());
}

std::optional<std::string_view> ActionManager::name_for_type(xstd::TypeId type) const {
  return lookup(names_by_type_, type);
}

std::optional<std::string_view> ActionManager::alias_target(std::string_view alias) const {
  return lookup(aliases_, alias);
}

std::optional<std::string_view> ActionManager::first_note(std::string_view name) const {
  return lookup(first_notes_, name);
}

std::optional<std::string_view> ActionManager::second_note(std::string_view name) const {
  return lookup(second_notes_, name);
}

}  // namespace zuda::action
