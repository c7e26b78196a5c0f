#pragma once

// SystemWindowTabController: the application's record of which windows the
// platform shows as tabs of one native window. It is an application global,
// installed empty when the application manager starts. Windows add their tab
// when they open (if the platform reports a tab group), remove it when they
// close, and run the tab commands the platform reports through it.
//
// Groups are kept under unsigned keys that carry no meaning beyond identity;
// a group is never empty (a group that loses its last tab goes). Tabs are the
// records the platform gave when the window opened; titles are not refreshed.
//
// Each operation exists twice: on the controller itself (the bookkeeping),
// and as a static taking the App, which reads the global mutably (so its
// observers are notified) and does the rest (activating a window).
//
// On Linux the platform reports no tab groups, so the record stays empty.

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/windowing/system_window_tab.h"
#include "zuda/windowing/window_id.h"

namespace zuda::app {

class SystemWindowTabController {
 public:
  static constexpr std::string_view type_name = "zuda::app::system_window_tab::SystemWindowTabController";

  using Group = std::vector<windowing::SystemWindowTab>;
  using Groups = std::map<std::size_t, Group>;

  const Groups& groups() const { return groups_; }

  // Whether the platform shows its tab bar; set once, by the first window.
  std::optional<bool> tab_bar_visible() const { return tab_bar_visible_; }
  void init_tab_bar_visible(bool visible) {
    if (!tab_bar_visible_) tab_bar_visible_ = visible;
  }
  // The user showed or hid the tab bar.
  void set_tab_bar_visible(bool visible) { tab_bar_visible_ = visible; }
  // Every tab of the window, in every group, was last activated `at`.
  void mark_activated(windowing::WindowId id, std::chrono::steady_clock::time_point at);

  // The group holding the window, if any.
  const Group* tabs(windowing::WindowId id) const;

  // ---- Bookkeeping ----

  // `reported` is the platform's list of the new window's tab group, the new
  // window included. The window joins the recorded group that holds exactly
  // the other windows of the list; with no such group the whole list becomes
  // a new group. A list without the window changes nothing.
  void add_tab(windowing::WindowId id, Group reported);
  // The window's tab, taken out of its group.
  std::optional<windowing::SystemWindowTab> remove_tab(windowing::WindowId id);
  // The window leaves its group and forms a group of its own.
  void move_tab_to_new_window(windowing::WindowId id);
  // Every recorded tab joins one group under key 0: the window's group first.
  void merge_all_windows(windowing::WindowId id);
  // The tab after (before) the window's, wrapping around; none when the
  // window has no group.
  std::optional<windowing::SystemWindowTab> next_tab(windowing::WindowId id) const;
  std::optional<windowing::SystemWindowTab> previous_tab(windowing::WindowId id) const;

  // ---- On the application global ----

  static void add_tab(App& app, windowing::WindowId id, Group reported);
  static std::optional<windowing::SystemWindowTab> remove_tab(App& app, windowing::WindowId id);
  static void move_tab_to_new_window(App& app, windowing::WindowId id);
  static void merge_all_windows(App& app, windowing::WindowId id);
  // Activates the neighbouring tab's window from a deferred effect.
  static void select_next_tab(App& app, windowing::WindowId id);
  static void select_previous_tab(App& app, windowing::WindowId id);

 private:
  std::size_t unused_key() const;
  std::optional<windowing::SystemWindowTab> neighbour(windowing::WindowId id, bool next) const;
  static void activate_later(App& app, std::optional<windowing::SystemWindowTab> target);

  Groups groups_;
  std::optional<bool> tab_bar_visible_;
};

}  // namespace zuda::app
