#pragma once

// DamageWatch: what another client draws into one window, as the X server
// reports it (the DAMAGE extension, 1.1), and the window's pixels, read on a
// connection and a thread of its own against the process's private X server
// (x_server.h): what a program in another process shows, seen from outside.
//
//   DamageWatch watch(window, DamageWatch::Reports::EveryArea);
//   ... input ...
//   while (const auto report = watch.next(deadline)) { ... report->at, report->area ... }
//
// Two ways of reporting:
//   - EveryArea: a report for every area drawn (a frame shown as three areas
//     gives three reports), for timing what the window shows;
//   - UntilRepaired: one report when the window's damaged region turns
//     non-empty, then none until repair() empties it again, for waiting
//     until the window shows something.
// The watch's thread takes each report off the connection as it arrives and
// stamps it with the time; next() hands them out in order.
//
// Reports and reads carry the sequence number of a request on the watch's
// connection: a report is numbered by the last request the server had
// handled when the drawing happened, a read by its own request. A report
// numbered below a read was drawn before the read, so the read's pixels
// hold its drawing.
//
// Threads: next(), read() and repair() may be called from any thread, also
// at the same time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "zuda_gl/rgba_image.h"

namespace zuda_x11::testing {

class DamageWatch {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Reports : std::uint8_t { EveryArea, UntilRepaired };

  // An area of the window, in its own pixels.
  struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool intersects(const Area& other) const {
      return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
             other.y < y + height;
    }
  };

  struct Report {
    // When the watch's thread read it off the connection.
    Clock::time_point at;
    Area area;
    std::uint32_t sequence = 0;
  };

  struct Pixels {
    zuda_gl::RgbaImage image;
    std::uint32_t sequence = 0;
  };

  // Stops the program when the server lacks DAMAGE.
  DamageWatch(std::uint32_t window, Reports reports);
  ~DamageWatch();
  DamageWatch(const DamageWatch&) = delete;
  DamageWatch& operator=(const DamageWatch&) = delete;

  // The oldest report not handed out yet, waiting for one until `deadline`;
  // none when it passes first.
  std::optional<Report> next(Clock::time_point deadline);

  // Empties the damaged region: with UntilRepaired, the next drawing is
  // reported again.
  void repair();

  // The pixels of `area` (the whole window when none), made opaque, as the
  // server holds them now; none when the window is gone or the area lies
  // outside it.
  std::optional<Pixels> read(std::optional<Area> area = std::nullopt);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuda_x11::testing
