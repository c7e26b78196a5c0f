/*
 * Drives and times another process's window by waiting on its damage reports and reading its
 * pixels to tell which report mattered. The waits share `watch_`, and a report taken by one is
 * gone for the next, so the typing methods drop old reports before each key. The arrival times
 * they return come from the reports, so the cost of the pixel read that confirms a change stays
 * out of the figures.
 */
#include "watched_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "process_figures.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_x11/testing/x_server.h"

namespace user_feels {

// Nearest rank, with no interpolation: for 10 values and a fraction of 0.5, ceil(5) - 1 = 4 picks
// the fifth smallest.
double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
  return values[std::min(at, values.size() - 1)];
}

int changed_columns(const zuda_gl::RgbaImage& before, const zuda_gl::RgbaImage& after) {
  // Images of different sizes count as changed in every column of `before`.
  if (before.size != after.size) return before.width();
  int columns = 0;
  for (int x = 0; x < before.width(); ++x) {
    for (int y = 0; y < before.height(); ++y) {
      if (before.pixel(x, y) != after.pixel(x, y)) {
        ++columns;
        break;
      }
    }
  }
  return columns;
}

WatchedWindow::WatchedWindow(std::uint32_t window, int x, int y, int width, int height, pid_t pid)
    : id_(window),
      x_(x),
      y_(y),
      width_(width),
      height_(height),
      pid_(pid),
      watch_(window, zuda_x11::testing::DamageWatch::Reports::EveryArea) {}

// XTest takes screen coordinates. The origin is the one given at construction, so the window must
// stay where it was.
void WatchedWindow::move_pointer_to(int x, int y) { input_.move_pointer(x_ + x, y_ + y); }

Clock::time_point WatchedWindow::click_at(int x, int y) {
  move_pointer_to(x, y);
  // Taken after the pointer move, so only the click falls inside the time measured from here.
  const auto pressed = Clock::now();
  input_.click(1);
  return pressed;
}

namespace {

// Adds `report` to the last of `frames` when it arrived with it, else as a
// frame of its own.
void add_to_frames(std::vector<Frame>& frames, const zuda_x11::testing::DamageWatch::Report& report,
                   Clock::time_point& last_report) {
  // Compared with the previous report, not the frame's first: reports at 0, 0.8 and 1.6 ms make
  // one frame, dated 0.
  if (!frames.empty() && report.at - last_report <= kSameFrame) {
    Area& bounds = frames.back().bounds;
    // The far edges are taken before `x` and `y` move. Joining x 10, width 5 with x 4, width 3
    // gives right 15, then x 4 and width 11.
    const int right = std::max(bounds.x + bounds.width, report.area.x + report.area.width);
    const int bottom = std::max(bounds.y + bounds.height, report.area.y + report.area.height);
    bounds.x = std::min(bounds.x, report.area.x);
    bounds.y = std::min(bounds.y, report.area.y);
    bounds.width = right - bounds.x;
    bounds.height = bottom - bounds.y;
  } else {
    frames.push_back({report.at, report.area});
  }
  last_report = report.at;
}

// The time the window's process and the X server ran or waited to run:
// none once the process is gone.
std::optional<double> scheduled_seconds(pid_t pid) {
  const auto program = process_times(pid);
  const auto server = process_times(zuda_x11::testing::x_server().pid());
  if (!program || !server) return std::nullopt;
  return program->scheduled_seconds + server->scheduled_seconds;
}

}  // namespace

// Works in spans of kSettleQuiet. A report outside the caret's area ends the span and starts
// another; a span that runs out is then judged by processor time. The bound is checked between
// spans, so the last one may run past it.
std::optional<Clock::time_point> WatchedWindow::settle(const Settling& settling) {
  const auto deadline = Clock::now() + settling.bound;
  const auto blinks = [&](const Area& area) { return settling.blinking && contains(*settling.blinking, area); };
  std::optional<Clock::time_point> last_frame;
  Clock::time_point last_report{};
  while (Clock::now() < deadline) {
    const auto quiet_start = Clock::now();
    const auto quiet_end = quiet_start + kSettleQuiet;
    const auto before = scheduled_seconds(pid_);
    bool changed = false;
    bool blinked = false;
    while (const auto report = watch_.next(quiet_end)) {
      if (settling.frames != nullptr) add_to_frames(*settling.frames, *report, last_report);
      if (blinks(report->area)) {
        // A blink does not end the span: the loop goes on to its end, still watching for other
        // drawing.
        blinked = true;
        continue;
      }
      // The report's own arrival, so the quiet span that follows is not counted in the result.
      last_frame = report->at;
      changed = true;
      break;
    }
    if (changed) continue;
    const auto after = scheduled_seconds(pid_);
    if (!before || !after) return std::nullopt;
    // The span as it really ran, since the wait may wake late. For 250 ms, the two processes must
    // have used less than 62.5 ms.
    const double quiet = std::chrono::duration<double>(Clock::now() - quiet_start).count();
    if (blinked || *after - *before < quiet / 4) return last_frame.value_or(Clock::now());
  }
  return std::nullopt;
}

namespace {

bool one_colour(const zuda_gl::RgbaImage& image) {
  const auto& pixels = image.pixels;
  // Compares each four-byte pixel with the first, so an image of one pixel or none counts as one
  // colour.
  for (std::size_t at = 4; at < pixels.size(); at += 4) {
    if (!std::equal(pixels.begin(), pixels.begin() + 4, pixels.begin() + static_cast<std::ptrdiff_t>(at))) {
      return false;
    }
  }
  return true;
}

}  // namespace

xstd::Result<void> WatchedWindow::wait_until_drawn(Clock::duration bound) {
  const auto deadline = Clock::now() + bound;
  while (Clock::now() < deadline) {
    // Each round gets only the time left, so all rounds together keep to one deadline. A process
    // that has gone also ends the loop here.
    if (!settle({.bound = deadline - Clock::now()})) break;
    const auto image = read();
    if (!image) return std::unexpected(xstd::Error("the window went away"));
    if (!one_colour(*image)) return {};
    // Not drawn yet: wait for its first frame.
    if (!watch_.next(deadline)) break;
  }
  return std::unexpected(xstd::Error("the window did not draw and settle in time"));
}

std::optional<Clock::time_point> WatchedWindow::wait_for_first_content(Clock::time_point deadline) {
  std::optional<std::uint32_t> looked_until;
  while (const auto report = watch_.next(deadline)) {
    // The signed difference keeps the order when the 32-bit sequence wraps: 2 against 0xFFFFFFFE
    // gives 4, which is later.
    if (looked_until && static_cast<std::int32_t>(report->sequence - *looked_until) < 0) continue;
    const auto shown = watch_.read();
    if (!shown) return std::nullopt;
    looked_until = shown->sequence;
    if (!one_colour(shown->image)) return report->at;
  }
  return std::nullopt;
}

std::vector<Frame> WatchedWindow::frames_until(Clock::time_point until) {
  std::vector<Frame> frames;
  Clock::time_point last_report{};
  while (const auto report = watch_.next(until)) add_to_frames(frames, *report, last_report);
  return frames;
}

void WatchedWindow::forget_reports() {
  // A deadline of now leaves no time to wait, so this drains what has arrived and stops.
  while (watch_.next(Clock::now())) {
  }
}

void WatchedWindow::save_shown(std::string_view name) {
  if (std::getenv("LOMIRA_SCREENSHOT_DIR") == nullptr) return;
  if (const auto image = read()) {
    (void)zuda_gl::testing::write_png_file(*image,
                                           zuda_gl::testing::image_output_dir({}) / (std::string(name) + ".png"));
  }
}

std::optional<zuda_gl::RgbaImage> WatchedWindow::read(std::optional<Area> area) {
  auto pixels = watch_.read(area);
  if (!pixels) return std::nullopt;
  return std::move(pixels->image);
}

// `shown` must hold the area as it was before the key. It is left at the latest read, ready to be
// the next key's starting point.
std::optional<Clock::time_point> WatchedWindow::wait_until_key_shows(const Area& area, Pixels& shown,
                                                                    Clock::time_point sent) {
  const auto deadline = sent + kKeyBound;
  // Reports drawn before this read showed nothing new.
  std::uint32_t looked_until = shown.sequence;
  while (const auto report = watch_.next(deadline)) {
    if (report->at < sent || !report->area.intersects(area)) continue;
    if (static_cast<std::int32_t>(report->sequence - looked_until) < 0) continue;
    auto now_shown = watch_.read(area);
    if (!now_shown) return std::nullopt;
    // Compared with the read just before, which is replaced each time, so caret blinks do not add
    // up to a key over several reads.
    const bool shows_key = changed_columns(shown.image, now_shown->image) >= kKeyColumns;
    looked_until = now_shown->sequence;
    shown = *std::move(now_shown);
    if (shows_key) return report->at;
  }
  return std::nullopt;
}

xstd::Result<Area> WatchedWindow::find_typing_area(std::string_view text) {
  const Area window{0, 0, width_, height_};
  auto shown = watch_.read(window);
  if (!shown) return std::unexpected(xstd::Error("the window went away"));
  // A copy, because each wait below overwrites `shown`, and the bounds need the window as it was
  // before the first letter.
  const zuda_gl::RgbaImage before = shown->image;
  for (const char letter : text) {
    forget_reports();
    const auto sent = Clock::now();
    input_.type_key(std::string(1, letter));
    if (!wait_until_key_shows(window, *shown, sent)) {
      return std::unexpected(xstd::Error::format("the letter '{}' of \"{}\" did not show within {} s", letter, text,
                                                 std::chrono::duration_cast<std::chrono::seconds>(kKeyBound).count()));
    }
  }
  const zuda_gl::RgbaImage& after = shown->image;
  // Inverted bounds, so the first differing pixel sets all four. They mean something only once a
  // pixel differs, so `text` needs a letter.
  int left = after.width(), top = after.height(), right = -1, bottom = -1;
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      if (before.pixel(x, y) == after.pixel(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // Room for the letter typed after the text, and for the caret's
  // antialiased edges.
  left = std::max(0, left - 8);
  top = std::max(0, top - 6);
  right = std::min(after.width() - 1, right + 48);
  bottom = std::min(after.height() - 1, bottom + 6);
  // Both edges are inclusive, hence the + 1: changes from x 100 to 160 widen to 92 to 208, a width
  // of 117.
  return Area{left, top, right - left + 1, bottom - top + 1};
}

xstd::Result<std::vector<double>> WatchedWindow::key_latencies_ms(const Area& typing_area, int keys,
                                                                  Clock::duration gap) {
  auto shown = watch_.read(typing_area);
  if (!shown) return std::unexpected(xstd::Error("the window went away"));
  std::vector<double> latencies;
  for (int key = 0; key < keys; ++key) {
    // Taking turns keeps the text at most one letter longer than it began, so the keys keep
    // landing inside `typing_area`.
    const char* sym = key % 2 == 0 ? "a" : "BackSpace";
    forget_reports();
    const auto sent = Clock::now();
    input_.type_key(sym);
    const auto seen = wait_until_key_shows(typing_area, *shown, sent);
    if (!seen) {
      return std::unexpected(xstd::Error::format("key {} ({}) did not show within {} s", key + 1, sym,
                                                 std::chrono::duration_cast<std::chrono::seconds>(kKeyBound).count()));
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(*seen - sent).count());
    // The gap starts once the key was seen: a key that took 20 ms with a gap of 100 ms puts the
    // next about 120 ms after it.
    std::this_thread::sleep_for(gap);
  }
  return latencies;
}

}  // namespace user_feels
