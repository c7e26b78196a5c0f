#pragma once

// A window of another process as a user meets it: input through XTest,
// what it shows through the X server's DAMAGE reports and pixels
// (zuda_x11::testing::DamageWatch), its process's time from /proc.
//
// Terms, for every figure built on them:
// - a frame: the damage reports of one presentation. A program shows a frame
//   as one or more areas, sent together, so a report that arrives within
//   kSameFrame of the one before belongs to the same frame. Its time is its
//   first report's arrival, stamped by the watch's thread.
// - settled: no report for kSettleQuiet while the process and the X server
//   together ran, or waited to run, for less than a quarter of it (a frame
//   still being drawn, or starved of a processor, is not settled). The
//   caret's blink (a phase every 500 ms in the program, 600 ms in GTK)
//   leaves such gaps, so a focused window settles too, once its blink costs
//   less than the gap.
// - a key's latency: from just before the XTest call that sends it to the
//   arrival of the first report, after it, over the typing area whose pixels
//   show the key: a read of the area right after that report differs from
//   the area before the key in at least kKeyColumns columns (a caret's blink
//   changes one to three). A report drawn before a read that did not show the
//   key (by sequence, see damage_watch.h) is passed over, so a frame that was
//   on its way when the key came does not count. The timing is as fine as one
//   read of the area, well under a millisecond.
//
// - the first content: the first report after which the window's pixels are
//   not all of one colour. The background the server paints at the map and
//   a program's blank clear are one colour; a frame that draws the page is
//   not. It is dated by the report that prompted the read showing it (reports
//   already covered by a read that showed one colour are passed over), so a
//   frame drawn during a read right after a blank one is dated a read early:
//   a few milliseconds at most.
//
// Every wait has a bound and reports a failure (an error that says what did
// not happen) when it passes; nothing sleeps in place of awaiting an event.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "xstd/error.h"
#include "zuda_x11/testing/damage_watch.h"
#include "zuda_x11/testing/xtest_input.h"

namespace user_feels {

using Clock = std::chrono::steady_clock;
using Area = zuda_x11::testing::DamageWatch::Area;

inline constexpr auto kSameFrame = std::chrono::milliseconds(1);
inline constexpr int kKeyColumns = 5;
inline constexpr auto kSettleQuiet = std::chrono::milliseconds(250);
inline constexpr auto kWaitBound = std::chrono::seconds(60);
// The longest a key may take to show before the run counts as failed.
inline constexpr auto kKeyBound = std::chrono::seconds(60);

struct Frame {
  Clock::time_point at;
  // The bounds of its areas.
  Area bounds;
};

// Whether `inner` lies inside `outer`.
inline bool contains(const Area& outer, const Area& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// Percentiles of a series (sorted here); 0 for an empty one.
double percentile(std::vector<double> values, double fraction);

class WatchedWindow {
 public:
  // `window` on the screen at (`x`, `y`), owned by process `pid`.
  WatchedWindow(std::uint32_t window, int x, int y, int width, int height, pid_t pid);

  std::uint32_t id() const { return id_; }
  pid_t pid() const { return pid_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Input at a point of the window (window coordinates); a click returns
  // the time just before its press.
  void move_pointer_to(int x, int y);
  Clock::time_point click_at(int x, int y);
  zuda_x11::testing::XTestInput& input() { return input_; }

  struct Settling {
    Clock::duration bound = kWaitBound;
    // Where a focused field's caret blinks: drawing inside it is no change,
    // and a quiet span with such drawing is settled whatever the processor
    // time (the loop is idle enough to blink, and a blink may cost more than
    // the gaps between blinks).
    std::optional<Area> blinking{};
    // When given, the frames seen meanwhile are added to it.
    std::vector<Frame>* frames = nullptr;
  };
  // Waits until the window has settled (see above); the arrival of its last
  // frame before that (now when nothing was drawn), none when the bound
  // passes first.
  std::optional<Clock::time_point> settle(const Settling& settling);
  std::optional<Clock::time_point> settle() { return settle(Settling{}); }
  // Settled, and the window has shown something: its pixels are not all of
  // one colour.
  xstd::Result<void> wait_until_drawn(Clock::duration bound = kWaitBound);

  // The arrival of the window's first content (see above); none when
  // `deadline` passes first or the window goes.
  std::optional<Clock::time_point> wait_for_first_content(Clock::time_point deadline);

  // The frames that arrive until `until`, in order.
  std::vector<Frame> frames_until(Clock::time_point until);
  // Forgets the reports that arrived so far.
  void forget_reports();

  // The pixels of `area` now (the whole window when none).
  std::optional<zuda_gl::RgbaImage> read(std::optional<Area> area = std::nullopt);
  // With $LOMIRA_SCREENSHOT_DIR set, writes what the window shows there as
  // `<name>.png`: what a figure was measured on.
  void save_shown(std::string_view name);

  // Where typing `text` (lower-case letters) into the focused field shows,
  // a key at a time once the one before has shown: the bounds of what it
  // changed, widened to take the keys that follow.
  xstd::Result<Area> find_typing_area(std::string_view text);

  // Sends `keys` keys, a letter and BackSpace by turns, each once the one
  // before has shown plus `gap` (a typist's pace); the latency of each in
  // ms (see above). Fails when a key did not show within kKeyBound.
  xstd::Result<std::vector<double>> key_latencies_ms(const Area& typing_area, int keys, Clock::duration gap);

 private:
  using Pixels = zuda_x11::testing::DamageWatch::Pixels;

  // Waits for the first report after `sent` over `area` after which the
  // area's pixels differ from `shown` in kKeyColumns columns or more (see
  // above); its arrival, none after kKeyBound. `shown` follows the reads.
  std::optional<Clock::time_point> wait_until_key_shows(const Area& area, Pixels& shown, Clock::time_point sent);

  std::uint32_t id_;
  int x_, y_, width_, height_;
  pid_t pid_;
  zuda_x11::testing::DamageWatch watch_;
  zuda_x11::testing::XTestInput input_;
};

// The columns in which two images of one size differ.
int changed_columns(const zuda_gl::RgbaImage& before, const zuda_gl::RgbaImage& after);

}  // namespace user_feels
