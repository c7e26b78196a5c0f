#pragma once

// XdndTarget: a window's side of files dragged onto it from other programs,
// over the XDND protocol (version 5; the window says so in XdndAware).
//
// A drag, as the source's messages make it:
//   XdndEnter    - the offer: when it lists text/uri-list, the list is
//                  fetched at once (a bounded read of XdndSelection) and its
//                  file URIs, percent-decoded, in order, are the paths; other
//                  URIs are left out. An offer without files is ignored: it
//                  produces no input, and every status refuses it.
//   XdndPosition - the first delivers Entered with the position and the
//                  paths, later ones Updated; positions are in the window's
//                  content coordinates (logical pixels). The XdndStatus
//                  answer accepts (copy) only when the input was delivered,
//                  that is when the window has an input callback, and the
//                  offer has files.
//   XdndDrop     - Dropped at the last position, then Exited; XdndFinished
//                  says whether the drop was taken.
//   XdndLeave    - Exited, once Entered was delivered.
// active() - the window's file_drag_active - holds from a delivered Entered
// to its Exited; while it holds, held-button moves are not repeated.
//
// The input callback may drop the window: nothing here touches the target
// after a delivery that did.
//
// Threads: the main thread only.

#include <xcb/xcb.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/platform/platform_input.h"

union _XEvent;

namespace zuda_x11 {

class X11Session;

// The local files a text/uri-list names, in order: file URIs whose host is
// empty, "localhost" or this machine, percent-decoded; invalid UTF-8 in a
// name is replaced.
std::vector<std::filesystem::path> file_paths_of_uri_list(std::string_view uri_list);

class XdndTarget {
 public:
  // Hands an input to the window's callback: whether one took it, or none
  // when the window went during the call.
  using Deliver = std::function<std::optional<bool>(zuda::platform::PlatformInput)>;

  XdndTarget(X11Session& session, xcb_window_t window, Deliver deliver);
  XdndTarget(const XdndTarget&) = delete;
  XdndTarget& operator=(const XdndTarget&) = delete;

  // Tells drag sources the window takes drops (XdndAware).
  void advertise() const;
  // Handles the event when it is a drag message to the window (true).
  bool handle(const _XEvent& event);
  // A file drag is over the window: Entered was delivered, Exited not yet.
  bool active() const { return offer_ && offer_->entered; }

 private:
  struct Offer {
    xcb_window_t source = XCB_WINDOW_NONE;
    // None: the offer carries no files.
    std::optional<std::vector<std::filesystem::path>> paths;
    bool entered = false;
    geometry::Point<geometry::Pixels> position{};
  };

  void entered(xcb_window_t source, const std::uint32_t (&data)[5]);
  void moved(std::uint32_t root_position);
  // False when the window went with the Exited it delivered.
  bool left();
  void dropped();
  // Delivers `input`: whether it was taken; `gone` is set when the delivery
  // dropped the window (and this target with it).
  bool deliver(zuda::platform::PlatformInput input, bool& gone);
  void answer(xcb_window_t source, xcb_atom_t type, std::uint32_t flags, bool accepted);

  X11Session& session_;
  xcb_window_t window_;
  Deliver deliver_;
  std::optional<Offer> offer_;
};

}  // namespace zuda_x11
