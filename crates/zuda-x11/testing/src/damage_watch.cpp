#include "zuda_x11/testing/damage_watch.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "serving_thread.h"
#include "xlog/fatal.h"
#include "zuda_x11/testing/x_server.h"

namespace zuda_x11::testing {
namespace {

// The DAMAGE extension's requests, spoken through libxcb's generic request
// path (its own client library is not installed): the version, a damage
// object reporting at a level, and the request that empties its region.
constexpr std::uint8_t kDamageQueryVersion = 0;
constexpr std::uint8_t kDamageCreate = 1;
constexpr std::uint8_t kDamageSubtract = 3;
// Report levels: every rectangle drawn, or once whenever the region turns
// non-empty.
constexpr std::uint32_t kReportRawRectangles = 0;
constexpr std::uint32_t kReportNonEmpty = 3;

xcb_extension_t damage_extension{"DAMAGE", 0};

// Sends one DAMAGE request of `minor` with `body` after the four-byte header.
unsigned damage_request(xcb_connection_t* xcb, std::uint8_t minor, std::vector<std::uint32_t> body, bool has_reply) {
  std::vector<std::uint32_t> words(1 + body.size());
  words[0] = 0;  // major opcode and length: filled in by libxcb
  std::copy(body.begin(), body.end(), words.begin() + 1);
  reinterpret_cast<std::uint8_t*>(words.data())[1] = minor;
  iovec parts[] = {{nullptr, 0}, {nullptr, 0}, {words.data(), words.size() * 4}, {nullptr, 0}};
  const xcb_protocol_request_t request{.count = 1, .ext = &damage_extension, .opcode = minor, .isvoid = !has_reply};
  return xcb_send_request(xcb, has_reply ? XCB_REQUEST_CHECKED : 0, parts + 2, &request);
}

// A DamageNotify event: code, level, sequence, drawable, damage, timestamp,
// then the damaged area (x, y, width, height) at byte 16.
DamageWatch::Area reported_area(const xcb_generic_event_t& event) {
  std::int16_t origin[2];
  std::uint16_t size[2];
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&event);
  std::memcpy(origin, bytes + 16, sizeof origin);
  std::memcpy(size, bytes + 20, sizeof size);
  return {origin[0], origin[1], size[0], size[1]};
}

}  // namespace

class DamageWatch::Impl {
 public:
  Impl(std::uint32_t window, Reports reports) : window_(window) {
    x_server();
    xcb_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(xcb_) != 0) xlog::fatal("cannot reach the test's X server");
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(xcb_, &damage_extension);
    if (damage == nullptr || damage->present == 0) xlog::fatal("the X server lacks the DAMAGE extension");
    first_event_ = damage->first_event;
    // A client states its version before anything else.
    const unsigned version = damage_request(xcb_, kDamageQueryVersion, {1, 1}, true);
    std::free(xcb_wait_for_reply(xcb_, version, nullptr));
    damage_ = xcb_generate_id(xcb_);
    damage_request(xcb_, kDamageCreate,
                   {damage_, window, reports == Reports::EveryArea ? kReportRawRectangles : kReportNonEmpty}, false);
    xcb_flush(xcb_);
    serving_ = std::make_unique<ServingThread>(xcb_, [this](const xcb_generic_event_t& event) { take(event); });
  }

  ~Impl() {
    serving_.reset();
    xcb_disconnect(xcb_);
  }

  std::optional<Report> next(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_until(lock, deadline, [&] { return !reports_.empty(); })) return std::nullopt;
    const Report report = reports_.front();
    reports_.pop_front();
    return report;
  }

  void repair() {
    damage_request(xcb_, kDamageSubtract, {damage_, 0, 0}, false);
    xcb_flush(xcb_);
  }

  std::optional<Pixels> read(std::optional<Area> area) {
    if (!area) {
      std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
          xcb_get_geometry_reply(xcb_, xcb_get_geometry(xcb_, window_), nullptr), &std::free);
      if (!geometry) return std::nullopt;
      area = Area{0, 0, geometry->width, geometry->height};
    }
    const xcb_get_image_cookie_t request =
        xcb_get_image(xcb_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, static_cast<std::int16_t>(area->x),
                      static_cast<std::int16_t>(area->y), static_cast<std::uint16_t>(area->width),
                      static_cast<std::uint16_t>(area->height), ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(xcb_get_image_reply(xcb_, request, nullptr),
                                                                      &std::free);
    if (!reply) return std::nullopt;
    Pixels read{{{geometry::DevicePixels(area->width), geometry::DevicePixels(area->height)}, {}}, request.sequence};
    const std::uint8_t* bytes = xcb_get_image_data(reply.get());
    const auto length = static_cast<std::size_t>(xcb_get_image_data_length(reply.get()));
    read.image.pixels.reserve(length);
    // Blue, green, red and a fourth byte per pixel: made opaque red, green, blue.
    for (std::size_t at = 0; at + 3 < length; at += 4) {
      read.image.pixels.insert(read.image.pixels.end(), {bytes[at + 2], bytes[at + 1], bytes[at], 255});
    }
    return read;
  }

 private:
  void take(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != first_event_) return;
    const Report report{.at = Clock::now(), .area = reported_area(event), .sequence = event.full_sequence};
    {
      std::lock_guard lock(mutex_);
      reports_.push_back(report);
    }
    arrived_.notify_all();
  }

  std::uint32_t window_;
  xcb_connection_t* xcb_ = nullptr;
  std::uint8_t first_event_ = 0;
  std::uint32_t damage_ = 0;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Report> reports_;
  std::unique_ptr<ServingThread> serving_;  // last: started once the rest is in place
};

DamageWatch::DamageWatch(std::uint32_t window, Reports reports) : impl_(std::make_unique<Impl>(window, reports)) {}

DamageWatch::~DamageWatch() = default;

std::optional<DamageWatch::Report> DamageWatch::next(Clock::time_point deadline) { return impl_->next(deadline); }

void DamageWatch::repair() { impl_->repair(); }

std::optional<DamageWatch::Pixels> DamageWatch::read(std::optional<Area> area) { return impl_->read(area); }

}  // namespace zuda_x11::testing
