/*
 * Turns what RandR and the window manager report into plain monitor records, and answers questions
 * about them. read_monitors() makes the list that the two lookups at the end search; they rely on
 * it never being empty. The queries wait for the server's replies and ask for no error details: a
 * failed request shows up as a null reply and becomes an empty result or a fallback. Each reply is
 * owned by the caller and is freed here.
 */
#include "monitors.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "x_connection.h"

namespace zuda_x11 {

std::vector<Monitor> read_monitors(const XConnection& connection) {
  std::vector<Monitor> monitors;
  xcb_connection_t* xcb = connection.xcb();
  // The last argument asks for active monitors only.
  const auto cookie = xcb_randr_get_monitors(xcb, connection.root(), 1);
  if (xcb_randr_get_monitors_reply_t* reply = xcb_randr_get_monitors_reply(xcb, cookie, nullptr)) {
    for (auto each = xcb_randr_get_monitors_monitors_iterator(reply); each.rem > 0;
         xcb_randr_monitor_info_next(&each)) {
      const xcb_randr_monitor_info_t& info = *each.data;
      // An output id of 0 stands for no output; refresh_rate() and edid() test for it before
      // asking the server.
      const std::uint32_t first_output =
          xcb_randr_monitor_info_outputs_length(&info) > 0 ? xcb_randr_monitor_info_outputs(&info)[0] : 0;
      monitors.push_back({.id = info.name, .x = info.x, .y = info.y, .width = info.width, .height = info.height,
                          .primary = info.primary != 0, .first_output = first_output});
    }
    std::free(reply);
  }
  // Moves the primary monitor to the front and keeps the server's order otherwise: A, B (primary),
  // C becomes B, A, C. It comes before the cut below, so the primary monitor is never the one cut
  // off.
  std::ranges::stable_partition(monitors, &Monitor::primary);
  if (monitors.size() > kMaxMonitors) monitors.resize(kMaxMonitors);
  if (monitors.empty()) {
    const xcb_screen_t& screen = *connection.screen();
    monitors.push_back(
        {.id = 0, .x = 0, .y = 0, .width = screen.width_in_pixels, .height = screen.height_in_pixels, .primary = true});
  }
  return monitors;
}

// The property holds four numbers (x, y, width, height) for each desktop, one desktop after
// another.
std::optional<geometry::Bounds<geometry::DevicePixels>> read_work_area(const XConnection& connection) {
  const auto areas = connection.cardinal_property(connection.root(), connection.atoms().net_workarea);
  if (!areas) return std::nullopt;
  const auto desktop = connection.cardinal_property(connection.root(), connection.atoms().net_current_desktop);
  // Without a current desktop the first one is used.
  const std::size_t shown = desktop && !desktop->empty() ? (*desktop)[0] : 0;
  // Desktop 1 needs at least 8 numbers and reads items 4 to 7. A shorter list has no entry for the
  // desktop shown.
  if (areas->size() < (shown + 1) * 4) return std::nullopt;
  const auto at = [&](std::size_t i) { return geometry::DevicePixels(static_cast<std::int32_t>((*areas)[shown * 4 + i])); };
  const geometry::Bounds<geometry::DevicePixels> area{{at(0), at(1)}, {at(2), at(3)}};
  // An area without a size counts as none, so callers fall back to whole monitors.
  if (area.size.width.value <= 0 || area.size.height.value <= 0) return std::nullopt;
  return area;
}

geometry::Bounds<geometry::DevicePixels> monitor_work_area(
    const Monitor& monitor, const std::optional<geometry::Bounds<geometry::DevicePixels>>& work_area) {
  const geometry::Bounds<geometry::DevicePixels> whole = monitor.area();
  // Testing for overlap first keeps the subtractions below from giving a negative size.
  if (!work_area || !whole.intersects(*work_area)) return whole;
  const auto right = [](const geometry::Bounds<geometry::DevicePixels>& b) { return b.origin.x + b.size.width; };
  const auto bottom = [](const geometry::Bounds<geometry::DevicePixels>& b) { return b.origin.y + b.size.height; };
  const geometry::DevicePixels left = std::max(whole.origin.x, work_area->origin.x);
  const geometry::DevicePixels top = std::max(whole.origin.y, work_area->origin.y);
  // Right and bottom edges are cut first, then turned back into a size. A 1920x1080 monitor at 0,0
  // and a work area at 0,32 of 3840x1048 give 0,32 with 1920x1048.
  return {{left, top},
          {std::min(right(whole), right(*work_area)) - left, std::min(bottom(whole), bottom(*work_area)) - top}};
}

// Goes from output to CRTC to mode id, then finds that mode's timings in the screen's list.
std::optional<float> refresh_rate(const XConnection& connection, const Monitor& monitor) {
  if (monitor.first_output == 0) return std::nullopt;
  xcb_connection_t* xcb = connection.xcb();
  // Both requests are sent before either reply is awaited, which costs one round trip and not two.
  // The CRTC has to wait, as its id comes from the output's reply.
  const auto resources_cookie = xcb_randr_get_screen_resources_current(xcb, connection.root());
  const auto output_cookie = xcb_randr_get_output_info(xcb, monitor.first_output, XCB_CURRENT_TIME);
  std::unique_ptr<xcb_randr_get_screen_resources_current_reply_t, decltype(&std::free)> resources(
      xcb_randr_get_screen_resources_current_reply(xcb, resources_cookie, nullptr), &std::free);
  std::unique_ptr<xcb_randr_get_output_info_reply_t, decltype(&std::free)> output(
      xcb_randr_get_output_info_reply(xcb, output_cookie, nullptr), &std::free);
  // An output without a CRTC is not showing anything.
  if (!resources || !output || output->crtc == XCB_NONE) return std::nullopt;
  std::unique_ptr<xcb_randr_get_crtc_info_reply_t, decltype(&std::free)> crtc(
      xcb_randr_get_crtc_info_reply(xcb, xcb_randr_get_crtc_info(xcb, output->crtc, XCB_CURRENT_TIME), nullptr),
      &std::free);
  if (!crtc || crtc->mode == XCB_NONE) return std::nullopt;
  const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(resources.get());
  const int count = xcb_randr_get_screen_resources_current_modes_length(resources.get());
  for (int i = 0; i < count; ++i) {
    const xcb_randr_mode_info_t& mode = modes[i];
    if (mode.id != crtc->mode) continue;
    // The totals include the blanking around the picture, which the pixel clock also counts. A
    // clock of 148500000 with totals of 2200 by 1125 gives 148500000 / 2475000 = 60 frames a
    // second.
    const double frame = static_cast<double>(mode.htotal) * static_cast<double>(mode.vtotal);
    if (mode.dot_clock == 0 || frame == 0) return std::nullopt;
    return static_cast<float>(mode.dot_clock / frame);
  }
  return std::nullopt;
}

std::vector<std::uint8_t> edid(const XConnection& connection, const Monitor& monitor) {
  if (monitor.first_output == 0) return {};
  xcb_connection_t* xcb = connection.xcb();
  // The length counts 32-bit units, so at most 1024 bytes are read. The zeros after it leave the
  // property in place.
  const auto cookie = xcb_randr_get_output_property(xcb, monitor.first_output, connection.atoms().edid,
                                                    XCB_ATOM_ANY, 0, 256, 0, 0);
  std::unique_ptr<xcb_randr_get_output_property_reply_t, decltype(&std::free)> reply(
      xcb_randr_get_output_property_reply(xcb, cookie, nullptr), &std::free);
  // EDID is a string of bytes. A property that does not exist comes back with format 0 and ends
  // here too.
  if (!reply || reply->format != 8) return {};
  const std::uint8_t* data = xcb_randr_get_output_property_data(reply.get());
  return {data, data + xcb_randr_get_output_property_data_length(reply.get())};
}

// Returns a reference into `monitors`, so the list must not be empty and must outlive the result.
// An id that is no longer listed, as after unplugging, falls back like no id at all.
const Monitor& monitor_or_primary(const std::vector<Monitor>& monitors, std::optional<std::uint32_t> id) {
  if (id) {
    const auto named = std::ranges::find(monitors, *id, &Monitor::id);
    if (named != monitors.end()) return *named;
  }
  const auto primary = std::ranges::find(monitors, true, &Monitor::primary);
  return primary != monitors.end() ? *primary : monitors.front();
}

// Monitors do not contain their right and bottom edges: with two 1920-wide monitors side by side,
// x 1920 belongs to the second alone. Where monitors overlap, the first in the list wins.
const Monitor& monitor_at(const std::vector<Monitor>& monitors, std::int32_t x, std::int32_t y) {
  const auto holding = std::ranges::find_if(monitors, [&](const Monitor& monitor) { return monitor.contains(x, y); });
  return holding != monitors.end() ? *holding : monitor_or_primary(monitors, std::nullopt);
}

}  // namespace zuda_x11
