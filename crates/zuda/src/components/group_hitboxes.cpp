/*
 * Keeps a stack of hitboxes for each group name in an app global, so a lookup finds the innermost
 * one. Each push needs a pop of the same name, or later lookups return a stale hitbox.
 */
#include "zuda/components/group_hitboxes.h"

#include <string>

#include "xlog/fatal.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace zuda::components {

void GroupHitboxes::push(xstd::SharedString name, hitbox::HitboxId hitbox, app::App& app) {
  app.global_or_default_mut<GroupHitboxes>().stacks_[std::move(name)].push_back(hitbox);
}

void GroupHitboxes::pop(const xstd::SharedString& name, app::App& app) {
  auto& stacks = app.global_or_default_mut<GroupHitboxes>().stacks_;
  const auto found = stacks.find(name);
  if (found == stacks.end()) xlog::fatal("group hitbox popped for a group never pushed: " + name.to_string());
  // Emptied stacks stay in the map, so an extra pop is ignored here.
  if (!found->second.empty()) found->second.pop_back();
}

std::optional<hitbox::HitboxId> GroupHitboxes::get(const xstd::SharedString& name, app::App& app) {
  const auto& stacks = app.global_or_default_mut<GroupHitboxes>().stacks_;
  const auto found = stacks.find(name);
  if (found == stacks.end() || found->second.empty()) return std::nullopt;
  return found->second.back();
}

}  // namespace zuda::components
