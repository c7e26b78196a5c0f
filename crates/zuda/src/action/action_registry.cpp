#include "zuda/action/action_registry.h"

#include <atomic>

#include <nlohmann/json.hpp>

// Every program that builds an ActionManager links this file, so the
// framework's own action is always registered.
#include "zuda/action/no_action.h"

namespace zuda::action {
namespace {

// Constant-initialised, so it is ready before any node's constructor runs.
constinit std::atomic<const MacroActionBuilder*> head{nullptr};

}  // namespace

MacroActionBuilder::MacroActionBuilder(Builder builder) noexcept : builder_(builder) {
  const MacroActionBuilder* expected = head.load(std::memory_order_relaxed);
  do {
    next_ = expected;
  } while (!head.compare_exchange_weak(expected, this, std::memory_order_release, std::memory_order_relaxed));
}

const MacroActionBuilder* registry_head() { return head.load(std::memory_order_acquire); }

std::vector<ActionRegistration> registered_actions() {
  std::vector<ActionRegistration> registrations;
  for (const MacroActionBuilder* node = registry_head(); node != nullptr; node = node->next())
    registrations.push_back(node->registration());
  return registrations;
}

std::optional<nlohmann::ordered_json> no_json_schema() { return std::nullopt; }

}  // namespace zuda::action
