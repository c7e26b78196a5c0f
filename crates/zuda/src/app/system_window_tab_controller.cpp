/*
 * Keeps track of which windows are tabs of one another, as groups of tabs under numeric keys.
 * Adding, removing, splitting and merging rearrange the groups, while lookups find a window's
 * group by scanning them. No group is left empty by these operations, and the neighbour lookup
 * depends on that. The static overloads taking an App do the same on the controller stored as an
 * application global, and the select functions also queue the activation of the window they find.
 */
#include "zuda/app/system_window_tab_controller.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "xlog/result_ext.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace zuda::app {

// An id that is in no group changes nothing.
void SystemWindowTabController::mark_activated(windowing::WindowId id, std::chrono::steady_clock::time_point at) {
  for (auto& [key, group] : groups_) {
    for (windowing::SystemWindowTab& tab : group) {
      if (tab.id == id) tab.read_at = at;
    }
  }
}
namespace {

bool holds(const SystemWindowTabController::Group& group, windowing::WindowId id) {
  return std::ranges::find(group, id, &windowing::SystemWindowTab::id) != group.end();
}

// Sorted so that add_tab() can compare membership without regard to tab order.
std::vector<windowing::WindowId> sorted_ids(const SystemWindowTabController::Group& group) {
  std::vector<windowing::WindowId> ids;
  ids.reserve(group.size());
  for (const windowing::SystemWindowTab& tab : group) ids.push_back(tab.id);
  std::ranges::sort(ids);
  return ids;
}

}  // namespace

// The pointer leads into groups_, so it must not be used after the group is erased or the map
// cleared.
const SystemWindowTabController::Group* SystemWindowTabController::tabs(windowing::WindowId id) const {
  for (const auto& [key, group] : groups_) {
    if (holds(group, id)) return &group;
  }
  return nullptr;
}

// One past the greatest key, which relies on groups_ being ordered by key: keys 0 and 3 give 4,
// and gaps are not filled.
std::size_t SystemWindowTabController::unused_key() const {
  return groups_.empty() ? 0 : groups_.rbegin()->first + 1;
}

// Joins the group whose members are exactly the other reported tabs. If A, B and C are reported
// for C, a group holding B and A matches and gets C at its end. Without a match the whole report
// becomes a new group, as it does when the window is reported alone. A report that lacks the
// window itself is ignored.
void SystemWindowTabController::add_tab(windowing::WindowId id, Group reported) {
  const auto own = std::ranges::find(reported, id, &windowing::SystemWindowTab::id);
  if (own == reported.end()) return;

  std::vector<windowing::WindowId> others;
  for (const windowing::SystemWindowTab& tab : reported) {
    if (tab.id != id) others.push_back(tab.id);
  }
  std::ranges::sort(others);

  for (auto& [key, group] : groups_) {
    if (sorted_ids(group) == others) {
      group.push_back(*own);
      return;
    }
  }
  groups_.emplace(unused_key(), std::move(reported));
}

// Searches every group and returns the tab taken out, or nothing if the id is unknown.
std::optional<windowing::SystemWindowTab> SystemWindowTabController::remove_tab(windowing::WindowId id) {
  std::optional<windowing::SystemWindowTab> removed;
  for (auto it = groups_.begin(); it != groups_.end();) {
    Group& group = it->second;
    const auto found = std::ranges::find(group, id, &windowing::SystemWindowTab::id);
    if (found != group.end()) {
      removed = std::move(*found);
      group.erase(found);
    }
    // Dropping emptied groups here keeps size() - 1 in neighbour() from wrapping around.
    it = group.empty() ? groups_.erase(it) : std::next(it);
  }
  return removed;
}

void SystemWindowTabController::move_tab_to_new_window(windowing::WindowId id) {
  std::optional<windowing::SystemWindowTab> tab = remove_tab(id);
  if (!tab) return;
  groups_.emplace(unused_key(), Group{std::move(*tab)});
}

// The window's own group comes first, then the rest in key order: with 0:{A} and 1:{B, C}, merging
// for B leaves 0:{B, C, A}.
void SystemWindowTabController::merge_all_windows(windowing::WindowId id) {
  const Group* own = tabs(id);
  if (own == nullptr) return;
  Group merged = *own;
  for (const auto& [key, group] : groups_) {
    for (const windowing::SystemWindowTab& tab : group) {
      // `own` still points into groups_, so the map may be cleared only after this loop.
      if (std::ranges::find(*own, tab) == own->end()) merged.push_back(tab);
    }
  }
  groups_.clear();
  groups_.emplace(0, std::move(merged));
}

std::optional<windowing::SystemWindowTab> SystemWindowTabController::neighbour(windowing::WindowId id, bool next) const {
  const Group* group = tabs(id);
  if (group == nullptr) return std::nullopt;
  const auto position = static_cast<std::size_t>(std::ranges::find(*group, id, &windowing::SystemWindowTab::id) - group->begin());
  const std::size_t last = group->size() - 1;
  // Wraps at both ends: of three tabs, next from position 2 is 0 and previous from 0 is 2. A lone
  // tab is its own neighbour.
  const std::size_t target = next ? (position == last ? 0 : position + 1) : (position == 0 ? last : position - 1);
  return (*group)[target];
}

std::optional<windowing::SystemWindowTab> SystemWindowTabController::next_tab(windowing::WindowId id) const {
  return neighbour(id, true);
}

std::optional<windowing::SystemWindowTab> SystemWindowTabController::previous_tab(windowing::WindowId id) const {
  return neighbour(id, false);
}

}  // namespace zuda::app

// ---- On the application global ----

namespace zuda::app {

void SystemWindowTabController::add_tab(App& app, windowing::WindowId id, Group reported) {
  app.global_mut<SystemWindowTabController>().add_tab(id, std::move(reported));
}

std::optional<windowing::SystemWindowTab> SystemWindowTabController::remove_tab(App& app, windowing::WindowId id) {
  return app.global_mut<SystemWindowTabController>().remove_tab(id);
}

void SystemWindowTabController::move_tab_to_new_window(App& app, windowing::WindowId id) {
  app.global_mut<SystemWindowTabController>().move_tab_to_new_window(id);
}

void SystemWindowTabController::merge_all_windows(App& app, windowing::WindowId id) {
  app.global_mut<SystemWindowTabController>().merge_all_windows(id);
}

void SystemWindowTabController::select_next_tab(App& app, windowing::WindowId id) {
  activate_later(app, app.global_mut<SystemWindowTabController>().next_tab(id));
}

void SystemWindowTabController::select_previous_tab(App& app, windowing::WindowId id) {
  activate_later(app, app.global_mut<SystemWindowTabController>().previous_tab(id));
}

// The deferred call carries the window's handle, not a reference, and looks the window up when it
// runs; if that update fails, the error is logged. Without a target nothing is queued.
void SystemWindowTabController::activate_later(App& app, std::optional<windowing::SystemWindowTab> target) {
  if (!target) return;
  app.defer([handle = target->handle](AppManager& manager) {
    xlog::log_on_error(
        manager.update_window(handle, [](window::Window& window, App&) { window.platform_window().activate(); }));
  });
}

}  // namespace zuda::app
