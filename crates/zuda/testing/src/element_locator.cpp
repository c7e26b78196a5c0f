/*
 * Finds elements in a window's rendered frame by the tail of their id path, so a test need not
 * spell out the ids of the outer elements. Bounds and counts come from the hitboxes, so an element
 * that inserted none is not found. Focus is looked up the other way, from the window's focus id
 * back to a full path.
 */
#include "zuda/testing/element_locator.h"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "zuda/components/interactivity.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/window/frame.h"

namespace zuda::testing {

namespace {

// An empty list is refused, as it would otherwise match every path. [b, c] matches the path [a, b,
// c], while [a, b] does not.
bool ends_with(const element::UniqueElementId& path, std::span<const element::ElementId> ids) {
  const std::span<const element::ElementId> whole = path.ids();
  if (ids.empty() || whole.size() < ids.size()) return false;
  return std::equal(ids.begin(), ids.end(), whole.end() - static_cast<std::ptrdiff_t>(ids.size()));
}

}  // namespace

std::string describe_id_path(std::span<const element::ElementId> ids) {
  std::string text = "[";
  for (const element::ElementId& id : ids) {
    if (text.size() > 1) text += ", ";
    text += id.debug_text();
  }
  return text + "]";
}

std::optional<geometry::Bounds<geometry::Pixels>> element_bounds(const window::Window& window,
                                                                 std::span<const element::ElementId> ids) {
  const window::Frame& frame = window.rendered_frame();
  std::optional<geometry::Bounds<geometry::Pixels>> found;
  std::size_t matches = 0;
  // The two lists run in parallel: the inserter at ix owns the hitbox at ix. The scan goes on
  // after a match so that ambiguous paths are noticed.
  for (std::size_t ix = 0; ix < frame.hitbox_inserters.size(); ++ix) {
    if (!ends_with(frame.hitbox_inserters[ix], ids)) continue;
    ++matches;
    found = frame.hitboxes[ix].bounds;
  }
  if (matches == 1) return found;
  // ADD_FAILURE marks the test as failed but lets it run on, so callers still have to handle
  // nullopt.
  ADD_FAILURE() << fmt::format("{} elements of the drawn window have an id path ending with {}; expected one",
                               matches, describe_id_path(ids));
  return std::nullopt;
}

std::optional<geometry::Bounds<geometry::Pixels>> element_bounds(const window::Window& window, IdPath ids) {
  std::vector<element::ElementId> path;
  path.reserve(ids.size());
  for (const PathId& id : ids) path.push_back(id.id);
  return element_bounds(window, std::span<const element::ElementId>(path));
}

// Zero or several matches are ordinary answers here and fail no test. An element with two hitboxes
// counts twice.
std::size_t element_count(const window::Window& window, IdPath ids) {
  std::vector<element::ElementId> path;
  path.reserve(ids.size());
  for (const PathId& id : ids) path.push_back(id.id);
  const window::Frame& frame = window.rendered_frame();
  return static_cast<std::size_t>(std::ranges::count_if(
      frame.hitbox_inserters, [&](const element::UniqueElementId& inserter) { return ends_with(inserter, path); }));
}

// The result is empty when nothing is focused, or when no interactive state accessed in this frame
// holds the focused handle. The ids are copied, so they outlive the frame.
std::vector<element::ElementId> focused_element_ids(const window::Window& window) {
  const std::optional<focus::FocusId> focused = window.focused();
  if (!focused) return {};
  const window::Frame& frame = window.rendered_frame();
  const xstd::TypeId interactive = xstd::TypeId::of<components::ElementState>();
  for (const window::ElementStateKey& key : frame.accessed_element_states) {
    if (key.type != interactive) continue;
    const auto found = frame.element_states.find(key);
    if (found == frame.element_states.end()) continue;
    const auto* state = found->second.downcast<std::optional<components::ElementState>>();
    if (state && *state && (*state)->focus_handle && (*state)->focus_handle->focus_id() == *focused) {
      const std::span<const element::ElementId> ids = key.id.ids();
      return {ids.begin(), ids.end()};
    }
  }
  return {};
}

}  // namespace zuda::testing
