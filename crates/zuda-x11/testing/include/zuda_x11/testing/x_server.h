#pragma once

// A private X server for the tests of one process: Xvfb on a display number
// it picks itself (-displayfd, so parallel tests never race for one), not
// listening on TCP, with one 1920x1080 screen of depth 24. The first call of
// x_server() starts it and points DISPLAY at it; it is stopped when the
// process exits, and gets SIGKILL should the process die first.
//
//   const XServer& server = zuda_x11::testing::x_server();
//   run_x_tool({"xrandr", "--setmonitor", "right", "960/254x1080/286+960+0", "none"});
//
// ctest runs every test in a process of its own, so every test has its own
// server, alone or in parallel. A child the test forks shares the server; only
// the process that started it stops it.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace zuda_x11::testing {

class XServer {
 public:
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer();

  // ":N", as DISPLAY names it.
  const std::string& display_name() const { return display_name_; }
  // The server's process; -1 once it has been stopped.
  pid_t pid() const { return pid_; }

  // Ends the server at once and reaps it: what a client sees when its
  // server goes away. Later calls of x_server() return this stopped server.
  void kill();

  // Starts a server; stops the program when Xvfb cannot be started.
  static XServer start();

  XServer(XServer&& other) noexcept;
  XServer& operator=(XServer&&) = delete;

 private:
  XServer(pid_t pid, std::string display_name);

  pid_t pid_ = -1;
  pid_t owner_ = -1;
  std::string display_name_;
};

// The process's server, started on first use.
XServer& x_server();

// Replaces the server's X resources (RESOURCE_MANAGER on the root window),
// as a desktop session's settings do: "Xft.dpi: 192\n" makes the scale
// factor 2 for a platform opened afterwards, and for one open now at its
// next look.
void set_x_resources(std::string_view resources);

// Runs an X client program found on PATH (xrandr, xdotool, …) with exactly
// these arguments against the process's server, waits for it and returns
// its exit status (127 when it could not be started).
int run_x_tool(const std::vector<std::string>& argv);

}  // namespace zuda_x11::testing
