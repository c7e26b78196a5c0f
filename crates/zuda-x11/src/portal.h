#pragma once

// DesktopPortal: the desktop portal (org.freedesktop.portal.Desktop) on the
// session bus: its file chooser and its appearance setting.
//
// Everything it does on the bus runs on a GLibThread of its own; callers get
// the outcome through a one-shot channel (or, for the setting, a callback on
// that thread), so the main thread never waits on D-Bus.
//
// A file chooser request follows the portal's request protocol: the
// Response signal of the request object the portal will make (named from our
// bus name and a handle token of ours) is subscribed before the method is
// called, so a response sent before the call returns is not lost. A call
// that fails (no session bus, no portal on it, no file chooser in it) ends
// the request with that error: the caller falls back on another dialog.
//
// Without DBUS_SESSION_BUS_ADDRESS or a bus socket in XDG_RUNTIME_DIR there is
// no session bus: GLib is never left to launch one.
//
// Destroying it ends its subscriptions and its thread; a request still open
// ends as Cancelled for its receiver.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "glib_thread.h"
#include "xstd/error.h"
#include "zuda/future/oneshot.h"

namespace zuda_x11 {

struct FileChooserRequest {
  enum class Kind { Open, Save };
  Kind kind = Kind::Open;
  // "x11:" and the window's id in hex; empty without one.
  std::string parent_window;
  // Open.
  bool multiple = false;
  bool directory = false;
  std::optional<std::string> accept_label;
  // Save.
  std::optional<std::filesystem::path> current_folder;
  std::optional<std::string> current_name;
};

struct FileChooserResponse {
  // 0 chosen, 1 cancelled, 2 ended some other way.
  std::uint32_t code = 2;
  // As the portal gave them, in order.
  std::vector<std::string> uris;
};

class DesktopPortal {
 public:
  DesktopPortal();
  ~DesktopPortal();
  DesktopPortal(const DesktopPortal&) = delete;
  DesktopPortal& operator=(const DesktopPortal&) = delete;

  zuda::future::OneshotReceiver<xstd::Result<FileChooserResponse>> choose_files(FileChooserRequest request);

  // Reads org.freedesktop.appearance's color-scheme and follows its changes:
  // `on_value` gets each value on the portal's thread, the first read
  // included. Nothing when there is no portal or no such setting.
  void follow_color_scheme(std::move_only_function<void(std::uint32_t)> on_value);

 private:
  struct State;  // lives on the thread
  std::unique_ptr<State> state_;
  GLibThread thread_;
};

}  // namespace zuda_x11
