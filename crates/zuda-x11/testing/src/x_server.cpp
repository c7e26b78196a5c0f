/*
 * Starts Xvfb as a child process and shares one such server across the test process.
 * XServer::start() forks and learns the display number through a pipe; x_server() does this on its
 * first call and puts the name in DISPLAY, for children and for connections made with a null name.
 * The other helpers call x_server() first, so callers need no set-up. pid_ marks ownership: -1
 * means there is nothing left to stop.
 */
#include "zuda_x11/testing/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include <xcb/xcb.h>

#include "xlog/fatal.h"

extern char** environ;

namespace zuda_x11::testing {
namespace {

// How long Xvfb may take to come up on a loaded CI machine.
constexpr int kStartBoundMs = 60'000;
// The descriptor Xvfb writes its display number to.
constexpr int kDisplayFd = 3;

// A signal that interrupts the wait starts it again; any other error ends the loop.
void reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

XServer XServer::start() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) xlog::fatal("cannot make a pipe for Xvfb's display number");
  // Taken before the fork, so the child can compare it with its parent.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) xlog::fatal("cannot fork to start Xvfb");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would come. The child then has
    // a new parent, and gives up here.
    if (::getppid() != parent) ::_exit(127);
    // dup2 onto the same number would change nothing and leave close-on-exec set, so the flag is
    // cleared by hand. A real dup2 makes a copy without the flag.
    if (ends[1] == kDisplayFd) {
      ::fcntl(kDisplayFd, F_SETFD, 0);
    } else if (::dup2(ends[1], kDisplayFd) < 0) {
      ::_exit(127);
    }
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    // -noreset: the server keeps its state (monitors a test set with xrandr)
    // when its last client disconnects.
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", "1920x1080x24",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);

  std::string number;
  pollfd ready{.fd = ends[0], .events = POLLIN, .revents = 0};
  // The number may arrive in pieces, such as "9" and then "9\n"; only the newline shows that it is
  // complete.
  while (number.empty() || number.back() != '\n') {
    const int polled = ::poll(&ready, 1, kStartBoundMs);
    if (polled < 0 && errno == EINTR) continue;
    char buffer[16];
    // A timeout is treated like end of file, which comes when Xvfb exits early, since the parent
    // has closed its own write end.
    const ssize_t read = polled > 0 ? ::read(ends[0], buffer, sizeof buffer) : 0;
    if (read <= 0) {
      ::close(ends[0]);
      ::kill(pid, SIGKILL);
      reap(pid);
      xlog::fatal("Xvfb did not start (is it installed? scripts/setup installs it)");
    }
    number.append(buffer, static_cast<std::size_t>(read));
  }
  ::close(ends[0]);
  // Drops the newline, so "99\n" becomes the display name ":99".
  number.pop_back();
  return XServer(pid, ":" + number);
}

XServer::XServer(pid_t pid, std::string display_name)
    : pid_(pid), owner_(::getpid()), display_name_(std::move(display_name)) {}

// The moved-from object gets pid -1, so its destructor leaves the server running.
XServer::XServer(XServer&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), owner_(other.owner_), display_name_(std::move(other.display_name_)) {}

XServer::~XServer() {
  // A forked child inherits a copy of this object; the owner check keeps it from stopping its
  // parent's server.
  if (pid_ < 0 || ::getpid() != owner_) return;
  ::kill(pid_, SIGTERM);
  reap(pid_);
}

void XServer::kill() {
  if (pid_ < 0) return;
  ::kill(pid_, SIGKILL);
  // Clears pid_ so that the destructor does not signal a number the system may have reused.
  reap(std::exchange(pid_, -1));
}

XServer& x_server() {
  // A function's static is initialized once, even when threads race to the first call.
  static XServer server = [] {
    XServer started = XServer::start();
    ::setenv("DISPLAY", started.display_name().c_str(), 1);
    return started;
  }();
  return server;
}

void set_x_resources(std::string_view resources) {
  xcb_connection_t* xcb = xcb_connect(x_server().display_name().c_str(), nullptr);
  if (xcb_connection_has_error(xcb) != 0) xlog::fatal("cannot connect to the test's X server");
  constexpr std::string_view kName = "RESOURCE_MANAGER";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      xcb, xcb_intern_atom(xcb, 0, static_cast<std::uint16_t>(kName.size()), kName.data()), nullptr);
  if (atom == nullptr) xlog::fatal("cannot intern RESOURCE_MANAGER");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root;
  const xcb_void_cookie_t changed =
      xcb_change_property_checked(xcb, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_STRING, 8,
                                  static_cast<std::uint32_t>(resources.size()), resources.data());
  std::free(atom);
  // Waits for the server's answer, so the property is in place on return. It outlives this
  // connection because the root window holds it.
  xcb_generic_error_t* error = xcb_request_check(xcb, changed);
  const bool failed = error != nullptr;
  std::free(error);
  xcb_disconnect(xcb);
  if (failed) xlog::fatal("cannot set the test's X resources");
}

// argv must hold at least the program's name. The result follows the shell: 127 if the tool cannot
// be started, or 128 plus the signal number, so a tool killed by signal 9 gives 137.
int run_x_tool(const std::vector<std::string>& argv) {
  x_server();
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0) return 127;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace zuda_x11::testing
