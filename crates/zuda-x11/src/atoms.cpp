#include "atoms.h"

#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace zuda_x11 {
namespace {

constexpr std::array<std::pair<xcb_atom_t Atoms::*, std::string_view>, 25> kNames = {{
    {&Atoms::wm_protocols, "WM_PROTOCOLS"},
    {&Atoms::wm_delete_window, "WM_DELETE_WINDOW"},
    {&Atoms::wm_change_state, "WM_CHANGE_STATE"},
    {&Atoms::net_wm_ping, "_NET_WM_PING"},
    {&Atoms::net_wm_pid, "_NET_WM_PID"},
    {&Atoms::net_wm_name, "_NET_WM_NAME"},
    {&Atoms::utf8_string, "UTF8_STRING"},
    {&Atoms::net_wm_window_type, "_NET_WM_WINDOW_TYPE"},
    {&Atoms::net_wm_window_type_normal, "_NET_WM_WINDOW_TYPE_NORMAL"},
    {&Atoms::net_wm_window_type_popup_menu, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
    {&Atoms::net_wm_state, "_NET_WM_STATE"},
    {&Atoms::net_wm_state_maximized_vert, "_NET_WM_STATE_MAXIMIZED_VERT"},
    {&Atoms::net_wm_state_maximized_horz, "_NET_WM_STATE_MAXIMIZED_HORZ"},
    {&Atoms::net_wm_state_fullscreen, "_NET_WM_STATE_FULLSCREEN"},
    {&Atoms::net_wm_state_hidden, "_NET_WM_STATE_HIDDEN"},
    {&Atoms::net_wm_state_skip_taskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
    {&Atoms::net_active_window, "_NET_ACTIVE_WINDOW"},
    {&Atoms::net_client_list_stacking, "_NET_CLIENT_LIST_STACKING"},
    {&Atoms::net_supported, "_NET_SUPPORTED"},
    {&Atoms::net_supporting_wm_check, "_NET_SUPPORTING_WM_CHECK"},
    {&Atoms::motif_wm_hints, "_MOTIF_WM_HINTS"},
    {&Atoms::net_wm_moveresize, "_NET_WM_MOVERESIZE"},
    {&Atoms::edid, "EDID"},
    {&Atoms::net_wm_cm_s0, "_NET_WM_CM_S0"},
    {&Atoms::resource_manager, "RESOURCE_MANAGER"},
}};

}  // namespace

xstd::Result<Atoms> Atoms::intern(xcb_connection_t* connection) {
  std::array<xcb_intern_atom_cookie_t, kNames.size()> cookies{};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const std::string_view name = kNames[i].second;
    cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
  }
  Atoms atoms;
  std::string_view failed;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
    if (reply == nullptr) {
      if (failed.empty()) failed = kNames[i].second;
      continue;
    }
    atoms.*kNames[i].first = reply->atom;
    std::free(reply);
  }
  if (!failed.empty()) return xstd::fail("interning the atom {} failed", failed);
  return atoms;
}

}  // namespace zuda_x11
