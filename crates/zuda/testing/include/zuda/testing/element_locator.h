#pragma once

// Finding an element of a drawn window by its id, for tests and end-to-end
// checks. The window's rendered frame keeps, beside each hitbox, the unique
// id of the element that inserted it (Frame::hitbox_inserters); a reused
// view's prepaint replays those with its hitboxes. The element asked for is
// the one whose id path ends with the given ids:
//
//   const auto bounds = element_bounds(window, {"settings", "save"});
//
// Only elements that insert a hitbox can be found: interactive ones
// (listeners, hover or active styles, tooltips) and those with an id that
// keep state. When no element or more than one matches, the test fails with
// a message naming the ids, and the answer is empty. Nothing is written and
// nothing else is read.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/element/element_id.h"
#include "zuda/window/window.h"

namespace zuda::testing {

// One id of a path, written bare: a name ("save"), an integer, or any
// ElementId.
struct PathId {
  template <std::size_t N>
  PathId(const char (&name)[N]) : id(std::string(name)) {}  // NOLINT: ids are written bare in a path
  PathId(std::size_t integer) : id(integer) {}               // NOLINT
  PathId(element::ElementId element_id) : id(std::move(element_id)) {}  // NOLINT
  element::ElementId id;
};

using IdPath = std::initializer_list<PathId>;

// The ids as a failure message shows them: `["settings", "save"]` in the
// ids' debug texts.
std::string describe_id_path(std::span<const element::ElementId> ids);

// The bounds, in window coordinates, of the one element of the rendered
// frame whose id path ends with `ids`.
std::optional<geometry::Bounds<geometry::Pixels>> element_bounds(const window::Window& window,
                                                                 std::span<const element::ElementId> ids);
std::optional<geometry::Bounds<geometry::Pixels>> element_bounds(const window::Window& window, IdPath ids);

// How many elements of the rendered frame have an id path ending with
// `ids`: for waiting until one shows or goes, which fails nothing.
std::size_t element_count(const window::Window& window, IdPath ids);

// The id path of the focused element when it is one that made its own focus
// handle (a focusable element with an id); empty when nothing is focused or
// the focused handle was given to the element by its owner (a text input's).
std::vector<element::ElementId> focused_element_ids(const window::Window& window);

}  // namespace zuda::testing
