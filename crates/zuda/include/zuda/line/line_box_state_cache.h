#pragma once

// LineBoxStateCache: the shaped and wrapped state of every non-empty hard
// line laid out in the current frame and in the previous one.
//
// Shaping a line is the expensive step of text layout, and a window lays the
// same lines out every frame. A look-up (`line_box_state`) is answered
//   - from the current frame when the line was laid out earlier in it;
//   - else from the previous frame, whose entry moves into the current one
//     (no copy: keys and states are shared);
//   - else by the platform's line layout and wrapping, stored in the current
//     frame.
// `finish_frame` ends a frame: the current frame becomes the previous one
// and whatever the previous frame still held (lines not asked for during a
// whole frame) is dropped.
//
// Each frame lists its keys in the order they were asked for or carried
// over ("used keys"); their count is the line layout index. A window records
// that index around the elements it may reuse next frame: `reuse_layouts`
// carries a range of the previous frame's used keys over without asking for
// them, and `truncate_layouts` forgets the keys of a layout being undone.
//
// Threads: any thread may call. The previous frame sits behind a mutex, the
// current one behind a read-write lock; every operation that takes both
// takes the previous frame's first. A hit in the current frame takes only
// the read lock and allocates nothing. The platform shapes without any lock
// held: two threads that miss the same line together both shape it, and the
// later insert wins (its key is then listed twice).

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "geometry/pixels.h"
#include "xstd/range.h"
#include "zuda/Forward.h"
#include "zuda/line/span_element_layout.h"
#include "zuda/line/font_range.h"
#include "zuda/line/line_box_state.h"
#include "zuda/line/line_cache_key.h"
#include "zuda/style/text_style.h"

namespace zuda::line {

class LineBoxStateCache {
 public:
  explicit LineBoxStateCache(std::shared_ptr<platform::PlatformTextSystem> platform_text_system);

  LineBoxStateCache(const LineBoxStateCache&) = delete;
  LineBoxStateCache& operator=(const LineBoxStateCache&) = delete;

  // The state of the hard line `text` set in `font_runs`, with the inline
  // elements and wrapping given. The text is copied only on a miss.
  std::shared_ptr<const LineBoxState> line_box_state(
      std::string_view text, std::span<const FontRange> font_runs,
      std::optional<std::span<const line::SpanElementLayout>> span_element_layouts,
      std::optional<geometry::Pixels> wrap_width, std::optional<std::size_t> line_clamp,
      std::optional<style::OverflowWrap> overflow_wrap);

  // Carries the lines of `range` of the previous frame's used keys into the
  // current frame; the keys are listed even when their lines are gone. Each
  // line costs the same whatever its length: its text is not read. A range
  // outside the previous frame's keys stops the program.
  void reuse_layouts(xstd::Range range);

  // Forgets the current frame's used keys from `line_layout_index` on (their
  // lines stay until the frame ends). An index at or past the count does
  // nothing.
  void truncate_layouts(std::size_t line_layout_index);

  void finish_frame();

  // The number of used keys of the current frame.
  std::size_t line_layout_index() const;

 private:
  using SharedKey = std::shared_ptr<const OwnedLineCacheKey>;
  using SharedState = std::shared_ptr<const LineBoxState>;
  using Lines = std::unordered_map<SharedKey, SharedState, LineCacheKeyHash, LineCacheKeyEqual>;

  struct Frame {
    Lines lines;
    std::vector<SharedKey> used_keys;  // in the order they were asked for
  };

  // Moves the previous frame's entry under `key` into the current frame's
  // lines (not its used keys) and returns it there; null when the previous
  // frame has none. The caller holds both locks.
  template <typename Key>
  const Lines::value_type* carry_over(const Key& key);

  // Shapes and wraps the line of `key`, whose text `text` holds.
  SharedState compute(const xstd::SharedString& text, const LineCacheKey& key) const;

  std::shared_ptr<platform::PlatformTextSystem> platform_text_system_;
  std::mutex previous_lock_;
  Frame previous_;
  mutable std::shared_mutex current_lock_;
  Frame current_;
};

}  // namespace zuda::line
