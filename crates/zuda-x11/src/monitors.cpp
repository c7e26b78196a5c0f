#include "monitors.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>

#include "x_connection.h"

namespace zuda_x11 {

std::vector<Monitor> read_monitors(const XConnection& connection) {
  std::vector<Monitor> monitors;
  xcb_connection_t* xcb = connection.xcb();
  const auto cookie = xcb_randr_get_monitors(xcb, connection.root(), 1);
  if (xcb_randr_get_monitors_reply_t* reply = xcb_randr_get_monitors_reply(xcb, cookie, nullptr)) {
    for (auto each = xcb_randr_get_monitors_monitors_iterator(reply); each.rem > 0;
         xcb_randr_monitor_info_next(&each)) {
      const xcb_randr_monitor_info_t& info = *each.data;
      monitors.push_back({.id = info.name, .x = info.x, .y = info.y, .width = info.width, .height = info.height,
                          .primary = info.primary != 0});
    }
    std::free(reply);
  }
  if (monitors.empty()) {
    const xcb_screen_t& screen = *connection.screen();
    monitors.push_back(
        {.id = 0, .x = 0, .y = 0, .width = screen.width_in_pixels, .height = screen.height_in_pixels, .primary = true});
  }
  return monitors;
}

const Monitor& monitor_or_primary(const std::vector<Monitor>& monitors, std::optional<std::uint32_t> id) {
  if (id) {
    const auto named = std::ranges::find(monitors, *id, &Monitor::id);
    if (named != monitors.end()) return *named;
  }
  const auto primary = std::ranges::find(monitors, true, &Monitor::primary);
  return primary != monitors.end() ? *primary : monitors.front();
}

const Monitor& monitor_at(const std::vector<Monitor>& monitors, std::int32_t x, std::int32_t y) {
  const auto holding = std::ranges::find_if(monitors, [&](const Monitor& monitor) { return monitor.contains(x, y); });
  return holding != monitors.end() ? *holding : monitor_or_primary(monitors, std::nullopt);
}

}  // namespace zuda_x11
