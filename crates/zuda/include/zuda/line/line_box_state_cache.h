#pragma once

// LineBoxStateCache: the shaped and wrapped state of every non-empty hard
// line laid out in the current frame and in the previous one.
//
// Shaping a line is the expensive step of text layout, and a window lays the
// same lines out every frame. A look-up (`line_box_state`) is answered
//   - from the current frame when the line was laid out earlier in it;
//   - else from the previous frame, whose entry moves into the current one
//     (no copy: keys and states are shared);
//   - else by wrapping the line shaped for another width, clamp or wrap mode
//     when some state still holds it (the shaped lines below), stored in the
//     current frame;
//   - else by the platform's line layout and wrapping, stored likewise.
// `finish_frame` ends a frame: the current frame becomes the previous one
// and whatever the previous frame still held (lines not asked for during a
// whole frame) is dropped.
//
// Shaped lines: the states of one text, font runs and inline elements share
// one shaped Line (see LineBoxState). The cache finds it by those three
// through a table that holds each line weakly, so the table keeps no line
// alive: a line lives as long as a state does, in a frame or outside. The
// previous frame holds every line it showed, so the first frame at a new
// width wraps each line again without shaping it, and the new state's key
// shares the line's text rather than copying it. An entry whose line is
// gone keeps neither its glyphs nor its text (an entry reads the text
// through its line); such entries are cleared at the end of a frame once
// the table has doubled since the last clearing, so it holds at most about
// twice the lines alive, for a few reads per line shaped.
//
// Each frame lists its keys in the order they were asked for or carried
// over ("used keys"); their count is the line layout index. A window records
// that index around the elements it may reuse next frame: `reuse_layouts`
// carries a range of the previous frame's used keys over without asking for
// them, and `truncate_layouts` forgets the keys of a layout being undone.
//
// Threads: any thread may call; a lazy state is settled by the one thread
// that lays out and paints the lines it shows (`settle_to`). The previous frame sits behind a mutex, the
// current one behind a read-write lock, the shaped lines behind a mutex of
// their own, taken alone; every operation that takes both frames' locks
// takes the previous frame's first. A hit in the current frame takes only
// the read lock and allocates nothing. The platform shapes without any lock
// held: two threads that miss the same line together both shape it, and the
// later insert wins (its key is then listed twice).

#include <cstddef>
#include <cstdint>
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
#include "zuda/line/line.h"
#include "zuda/line/line_box_state.h"
#include "zuda/line/line_cache_key.h"
#include "zuda/style/text_style.h"
#include "zuda/util/small_vec.h"

namespace zuda::line {

// Lines shorter than this are wrapped whole: their first rows cost what
// all of them do.
inline constexpr std::size_t kLinesSettledInViewFrom = 64 * 1024;

class LineBoxStateCache {
 public:
  explicit LineBoxStateCache(std::shared_ptr<platform::PlatformTextSystem> platform_text_system);

  LineBoxStateCache(const LineBoxStateCache&) = delete;
  LineBoxStateCache& operator=(const LineBoxStateCache&) = delete;

  // The state of the hard line `text` set in `font_runs`, with the inline
  // elements and wrapping given. The text is copied only on a miss. With
  // `settles_in_view`, a wrapped line of at least kLinesSettledInViewFrom
  // bytes that reads left to right, has no inline elements and no clamp
  // comes in the lazy form (line_box_state.h): the caller settles the rows
  // it shows through `settle_to` before it reads them.
  std::shared_ptr<const LineBoxState> line_box_state(
      std::string_view text, std::span<const FontRange> font_runs,
      std::optional<std::span<const line::SpanElementLayout>> span_element_layouts,
      std::optional<geometry::Pixels> wrap_width, std::optional<std::size_t> line_clamp,
      std::optional<style::OverflowWrap> overflow_wrap, bool settles_in_view = false);

  // Lays out and wraps `state`, when lazy, until its settled segments reach
  // `bottom` (from the line box's top) or the whole line is, each row as far
  // along as `shown_width` from its start (whole without one), keeping only
  // the glyphs of rows near those from `shown_top` down when given
  // (lazy_line_box_state.h); whether that changed its size. Called by the
  // thread laying out the window, before the state is painted or handed on:
  // the state is shared, and is read without a lock.
  bool settle_to(const LineBoxState& state, geometry::Pixels bottom,
                 std::optional<geometry::Pixels> shown_width = std::nullopt,
                 std::optional<geometry::Pixels> shown_top = std::nullopt);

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
  using SharedLine = std::shared_ptr<const Line>;

  // The shaped lines by the text, font runs and inline elements they were
  // shaped for (a key's other fields are not read), each held weakly. An
  // entry keeps its hash, runs and elements; its text is its line's.
  class ShapedLines {
   public:
    // The line shaped for `key` while something still holds it; else null.
    // `hash`, here and below, is that of what shaping reads of `key`.
    SharedLine find(const LineCacheKey& key, std::uint64_t hash) const;
    // Remembers `line` as shaped for `key`, dropping the entries under the
    // same hash whose lines are gone.
    void insert(const LineCacheKey& key, std::uint64_t hash, const SharedLine& line);
    // Clears the entries whose lines are gone once the table has doubled
    // since the last clearing (and holds more than a few hundred).
    void clear_dead_entries();

   private:
    struct Entry {
      util::SmallVec<FontRange, 1> font_runs{};
      std::optional<util::SmallVec<line::SpanElementLayout, 1>> span_element_layouts{};
      std::weak_ptr<const Line> line{};
    };
    // Locks the entry's line when it is alive and shaped for `key`.
    static SharedLine line_of(const Entry& entry, const LineCacheKey& key);

    std::unordered_multimap<std::uint64_t, Entry> entries_;
    std::size_t live_at_last_clearing_ = 0;
  };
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

  // The line of `key` shaped for another width, clamp or wrap mode, or else
  // shaped by the platform now (and remembered). `hash` is that of what
  // shaping reads of the key.
  SharedLine shaped_line(const LineCacheKey& key, std::uint64_t hash);

  std::shared_ptr<platform::PlatformTextSystem> platform_text_system_;
  std::mutex previous_lock_;
  Frame previous_;
  mutable std::shared_mutex current_lock_;
  Frame current_;
  std::mutex shaped_lock_;
  ShapedLines shaped_;
};

}  // namespace zuda::line
