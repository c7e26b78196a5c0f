#pragma once

// TextShaper: turns a styled text block into laid-out lines, one LineBox per
// hard line.
//
// The text is cut at every "\n"; each line break takes one byte of the run
// that covers it. Each hard line's runs become font runs (adjacent runs of
// one font, size and line height merge) and style runs (adjacent runs that
// draw alike merge); its shaped and wrapped state comes from the line layout
// cache, which the shaper owns. Empty lines are built directly and never
// cached. A line clamp counts visual lines across the whole block: once that
// many exist, the remaining hard lines are left out.
//
// The shaper is shared (std::shared_ptr) by the application's windows; its
// cache is safe to use from any thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "geometry/pixels.h"
#include "zuda/line/span_element_layout.h"
#include "zuda/line/line_box.h"
#include "zuda/line/line_box_state_cache.h"
#include "zuda/platform/platform_text_system.h"
#include "zuda/style/text_style.h"
#include "zuda/text_system/line_run.h"
#include "zuda/util/small_vec.h"

namespace zuda::text_system {

class TextShaper {
 public:
  using LineBoxes = util::SmallVec<line::LineBox, 1>;

  explicit TextShaper(std::shared_ptr<platform::PlatformTextSystem> platform_text_system);

  line::LineBoxStateCache& line_box_state_cache() { return line_box_state_cache_; }

  // The line boxes of `text` set in `runs` (which cover it from its start).
  // The inline elements are given to every hard line, their indices taken
  // within that line. `line_height` is the height of an empty line. With
  // `settles_in_view`, long lines may come in the lazy form, which the
  // caller settles through the cache for the rows it shows
  // (LineBoxStateCache::line_box_state).
  LineBoxes shape(std::string_view text, std::span<const LineRun> runs,
                  std::optional<std::span<const line::SpanElementLayout>> span_element_layouts,
                  geometry::Pixels line_height, std::optional<geometry::Pixels> wrap_width,
                  std::optional<std::size_t> line_clamp, std::optional<style::OverflowWrap> overflow_wrap,
                  bool settles_in_view = false);

 private:
  line::LineBoxStateCache line_box_state_cache_;
};

}  // namespace zuda::text_system
