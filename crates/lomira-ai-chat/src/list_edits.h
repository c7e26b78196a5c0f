#pragma once

// Silent edits of entity lists: the record operations change a list and
// decide themselves what to announce (a notification, one event, or
// nothing), so these emit nothing.

#include <algorithm>
#include <cstddef>
#include <utility>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/model/vec_entity.h"

namespace lomira_ai_chat::detail {

// Drops every child whose state satisfies `predicate`, keeping the order of
// the rest; returns how many went.
template <typename T, typename Predicate>
std::size_t remove_where(const zuda::model::VecEntity<T>& list, zuda::App& app, Predicate predicate) {
  std::vector<zuda::entity::Entity<T>> kept;
  std::size_t removed = 0;
  for (auto& child : list.entities(app)) {
    if (predicate(child.read(app))) {
      ++removed;
    } else {
      kept.push_back(std::move(child));
    }
  }
  if (removed > 0) {
    list.entity().update(app, [&](zuda::model::VecEntityList<T>& state, zuda::Context<zuda::model::VecEntityList<T>>&) {
      state.entities = std::move(kept);
    });
  }
  return removed;
}

}  // namespace lomira_ai_chat::detail
