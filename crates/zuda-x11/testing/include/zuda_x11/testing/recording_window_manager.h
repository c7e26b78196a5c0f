#pragma once

// RecordingWindowManager: the smallest window manager the platform's tests
// need, on a connection and a thread of its own, against the process's
// private X server (x_server.h). A test that wants one makes one; without it
// windows meet a bare server.
//
// What it does, as a window manager would:
//   - redirects the root's substructure: maps the windows clients ask to
//     map (giving the keyboard to those whose WM_HINTS do not refuse it) and
//     applies configure requests as asked; it draws no frames;
//   - advertises itself (_NET_SUPPORTING_WM_CHECK, _NET_SUPPORTED) and keeps
//     _NET_CLIENT_LIST_STACKING and _NET_ACTIVE_WINDOW on the root;
//   - answers _NET_ACTIVE_WINDOW (raise and focus), _NET_WM_STATE for the
//     maximized and full-screen states (the window fills the screen, then
//     gets its earlier geometry back) and WM_CHANGE_STATE to iconic (unmap);
//   - says it supports _NET_WM_MOVERESIZE, and only records those requests.
// And records every client message and map request it receives, in order,
// once it has acted on it.
//
// Threads: the recordings may be read from any thread; the manager stops
// and disconnects when it is destroyed.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zuda_x11::testing {

class RecordingWindowManager {
 public:
  struct ReceivedMessage {
    std::uint32_t window = 0;
    std::string type;  // the message type's atom name
    std::array<std::uint32_t, 5> data{};
  };
  using Messages = std::vector<ReceivedMessage>;

  RecordingWindowManager();
  ~RecordingWindowManager();
  RecordingWindowManager(const RecordingWindowManager&) = delete;
  RecordingWindowManager& operator=(const RecordingWindowManager&) = delete;

  Messages client_messages() const;
  // Waits at most `bound` until `done` holds for the messages received so
  // far; true when it does.
  bool wait_for_messages(const std::function<bool(const Messages&)>& done, std::chrono::milliseconds bound) const;
  // The windows clients asked to map, in order.
  std::vector<std::uint32_t> map_requests() const;
  // Waits at most `bound` until `done` holds for the windows asked to map so
  // far; true when it does.
  bool wait_for_map_requests(const std::function<bool(const std::vector<std::uint32_t>&)>& done,
                             std::chrono::milliseconds bound) const;

  // Runs `watch` on the manager's thread with each window asked to map, just
  // before mapping it, so that what it sets up on the window (a DamageWatch)
  // sees the window's every frame, its first included. None stops.
  void before_mapping(std::function<void(std::uint32_t window)> watch);

  // The name of an atom, for reading message data.
  std::string atom_name(std::uint32_t atom) const;

  // Asks `window` for a _NET_WM_PING answer carrying `serial`: a client
  // message of type WM_PROTOCOLS to the root, recorded like the others.
  void ping(std::uint32_t window, std::uint32_t serial);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuda_x11::testing
