/*
 * Turns a fixed table of atom names into the ids one X server uses for them. The table pairs each
 * name with the field it fills; the names go through the general batch routine, which sends every
 * request before it waits for a reply, and the ids return in the same order, so position alone
 * links name, id and field. One failed name fails the whole batch.
 */
#include "atoms.h"

#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace zuda_x11 {
namespace {

// An Atoms field without a row here stays XCB_ATOM_NONE. The array size must equal the row count:
// a missing row would leave a null member pointer for Atoms::intern to write through.
constexpr std::array<std::pair<xcb_atom_t Atoms::*, std::string_view>, 27> kNames = {{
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
    {&Atoms::net_workarea, "_NET_WORKAREA"},
    {&Atoms::net_current_desktop, "_NET_CURRENT_DESKTOP"},
    {&Atoms::edid, "EDID"},
    {&Atoms::net_wm_cm_s0, "_NET_WM_CM_S0"},
    {&Atoms::resource_manager, "RESOURCE_MANAGER"},
}};

}  // namespace

xstd::Result<std::vector<xcb_atom_t>> intern_atoms(xcb_connection_t* connection,
                                                   std::span<const std::string_view> names) {
  std::vector<xcb_intern_atom_cookie_t> cookies;
  cookies.reserve(names.size());
  for (const std::string_view name : names) {
    // The 0 is only_if_exists: the server creates an atom it does not know yet instead of
    // answering XCB_ATOM_NONE.
    cookies.push_back(xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()));
  }
  std::vector<xcb_atom_t> atoms(names.size(), XCB_ATOM_NONE);
  std::string_view failed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
    if (reply == nullptr) {
      // Keeps the first failure for the message and goes on, so that the replies still due are
      // collected and freed rather than left queued on the connection.
      if (failed.empty()) failed = names[i];
      continue;
    }
    atoms[i] = reply->atom;
    std::free(reply);
  }
  if (!failed.empty()) return xstd::fail("interning the atom {} failed", failed);
  return atoms;
}

xstd::Result<Atoms> Atoms::intern(xcb_connection_t* connection) {
  std::array<std::string_view, kNames.size()> names{};
  for (std::size_t i = 0; i < kNames.size(); ++i) names[i] = kNames[i].second;
  const std::vector<xcb_atom_t> interned = XTRY(intern_atoms(connection, names));
  Atoms atoms;
  for (std::size_t i = 0; i < kNames.size(); ++i) atoms.*kNames[i].first = interned[i];
  return atoms;
}

}  // namespace zuda_x11
