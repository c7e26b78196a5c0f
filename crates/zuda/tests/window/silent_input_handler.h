/*
 * Overrides the input handler's queries to answer with no value and its edits to do nothing,
 * without touching the window or app passed in. A derived handler replaces just the questions its
 * test is about and inherits silence for the rest.
 */
#pragma once

// An input handler that answers nothing: for tests where only its identity
// matters, and a base for those that answer one or two questions.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "xstd/range.h"
#include "zuda/input/input_handler.h"

namespace zuda::tests {

struct SilentInputHandler : input::InputHandler {
  std::optional<input::Utf16Selection> selected_text_range(bool, window::Window&, app::App&) override {
    return std::nullopt;
  }
  std::optional<xstd::Range> marked_text_range(window::Window&, app::App&) override { return std::nullopt; }
  // The range passed by reference is left as it came, so a caller reading it afterwards finds its
  // own value.
  std::optional<std::string> text_for_range(xstd::Range, std::optional<xstd::Range>&, window::Window&,
                                            app::App&) override {
    return std::nullopt;
  }
  // The text is dropped, so a later query still finds none.
  void replace_text_in_range(std::optional<xstd::Range>, std::string_view, window::Window&, app::App&) override {}
  void replace_and_mark_text_in_range(std::optional<xstd::Range>, std::string_view, std::optional<xstd::Range>,
                                      window::Window&, app::App&) override {}
  void unmark_text(window::Window&, app::App&) override {}
  std::optional<geometry::Bounds<geometry::Pixels>> bounds_for_range(xstd::Range, window::Window&,
                                                                     app::App&) override {
    return std::nullopt;
  }
  std::optional<std::size_t> character_index_for_point(geometry::Point<geometry::Pixels>, window::Window&,
                                                       app::App&) override {
    // No value rather than 0, which would be a valid character index.
    return std::nullopt;
  }
};

}  // namespace zuda::tests
