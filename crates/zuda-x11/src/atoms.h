#pragma once

// The atoms the platform names, interned once per connection.

#include <xcb/xcb.h>

#include <span>
#include <string_view>
#include <vector>

#include "xstd/error.h"

namespace zuda_x11 {

struct Atoms {
  // Window manager protocols (ICCCM) and client properties (EWMH).
  xcb_atom_t wm_protocols = XCB_ATOM_NONE;
  xcb_atom_t wm_delete_window = XCB_ATOM_NONE;
  xcb_atom_t wm_change_state = XCB_ATOM_NONE;
  xcb_atom_t net_wm_ping = XCB_ATOM_NONE;
  xcb_atom_t net_wm_pid = XCB_ATOM_NONE;
  xcb_atom_t net_wm_name = XCB_ATOM_NONE;
  xcb_atom_t utf8_string = XCB_ATOM_NONE;
  xcb_atom_t net_wm_window_type = XCB_ATOM_NONE;
  xcb_atom_t net_wm_window_type_normal = XCB_ATOM_NONE;
  xcb_atom_t net_wm_window_type_popup_menu = XCB_ATOM_NONE;
  xcb_atom_t net_wm_state = XCB_ATOM_NONE;
  xcb_atom_t net_wm_state_maximized_vert = XCB_ATOM_NONE;
  xcb_atom_t net_wm_state_maximized_horz = XCB_ATOM_NONE;
  xcb_atom_t net_wm_state_fullscreen = XCB_ATOM_NONE;
  xcb_atom_t net_wm_state_hidden = XCB_ATOM_NONE;
  xcb_atom_t net_wm_state_skip_taskbar = XCB_ATOM_NONE;
  xcb_atom_t net_active_window = XCB_ATOM_NONE;
  xcb_atom_t net_client_list_stacking = XCB_ATOM_NONE;
  xcb_atom_t net_supported = XCB_ATOM_NONE;
  xcb_atom_t net_supporting_wm_check = XCB_ATOM_NONE;
  xcb_atom_t motif_wm_hints = XCB_ATOM_NONE;
  xcb_atom_t net_wm_moveresize = XCB_ATOM_NONE;
  // What the window manager leaves for windows on each desktop, and the
  // desktop shown.
  xcb_atom_t net_workarea = XCB_ATOM_NONE;
  xcb_atom_t net_current_desktop = XCB_ATOM_NONE;
  // A RandR output's EDID block.
  xcb_atom_t edid = XCB_ATOM_NONE;
  // Whether a compositing manager runs on screen 0.
  xcb_atom_t net_wm_cm_s0 = XCB_ATOM_NONE;
  // The X resources (Xft.dpi) on the root window.
  xcb_atom_t resource_manager = XCB_ATOM_NONE;

  // Interns every atom above in one round of requests.
  static xstd::Result<Atoms> intern(xcb_connection_t* connection);
};

// Interns `names` in one round of requests: their atoms, in order.
xstd::Result<std::vector<xcb_atom_t>> intern_atoms(xcb_connection_t* connection,
                                                   std::span<const std::string_view> names);

}  // namespace zuda_x11
