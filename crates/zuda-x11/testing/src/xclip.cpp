/*
 * Runs the xclip program as a second client of the test's X server, to read a selection or to own
 * one. xclip_output() collects what xclip prints, while XclipOwner feeds it bytes and keeps the
 * process as the selection's owner until it ends or the object is destroyed. Both use
 * start_xclip(), which joins one of the child's standard streams to a pipe; the caller closes its
 * end and reaps the child.
 */
#include "zuda_x11/testing/xclip.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "xlog/fatal.h"
#include "zuda_x11/testing/x_server.h"

extern char** environ;

namespace zuda_x11::testing {
namespace {

// Limits the wait for xclip to take the selection, not the writing of its input.
constexpr auto kBound = std::chrono::seconds(20);

// Only one of the two descriptors is set; the other stays -1.
struct Child {
  pid_t pid = -1;
  int input = -1;   // its stdin, when asked for
  int output = -1;  // its stdout, when asked for
};

// Starts xclip with `arguments`, its stdin or stdout a pipe of ours.
Child start_xclip(const std::vector<std::string>& arguments, bool feed) {
  x_server();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) xlog::fatal("cannot make a pipe for xclip");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made in the child survives exec, while both original ends close. A stray write end
  // left in the child would keep end of file from ever reaching its stdin.
  posix_spawn_file_actions_adddup2(&actions, feed ? ends[0] : ends[1], feed ? STDIN_FILENO : STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv{const_cast<char*>("xclip")};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  Child child;
  // Returns the error number directly rather than through errno, so nonzero means failure.
  const int started = ::posix_spawnp(&child.pid, "xclip", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) xlog::fatal("cannot start xclip (is it installed? scripts/setup installs it)");
  ::close(feed ? ends[0] : ends[1]);
  (feed ? child.input : child.output) = feed ? ends[1] : ends[0];
  return child;
}

// Returns the raw wait status, to be read with WIFEXITED and the like, or -1 if the wait fails.
int wait_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Gives XCB_WINDOW_NONE both when nobody owns the selection and when the reply fails.
xcb_window_t clipboard_owner(xcb_connection_t* xcb, xcb_atom_t clipboard) {
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(xcb, xcb_get_selection_owner(xcb, clipboard), nullptr);
  const xcb_window_t owner = reply != nullptr ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
  std::free(reply);
  return owner;
}

}  // namespace

std::optional<std::string> xclip_output(std::string_view target, std::string_view selection) {
  Child child = start_xclip({"-o", "-selection", std::string(selection), "-t", std::string(target)}, false);
  std::string output;
  char buffer[1 << 16];
  // Reads to the end of file before waiting for the exit: a child with more output than the pipe
  // holds would block, and a wait begun first would never end.
  while (true) {
    const ssize_t read = ::read(child.output, buffer, sizeof buffer);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    output.append(buffer, static_cast<std::size_t>(read));
  }
  ::close(child.output);
  const int status = wait_exit(child.pid);
  // A failed run gives nullopt, which keeps it apart from a selection that is there but empty.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

XclipOwner::XclipOwner(std::string_view bytes, std::string_view target, std::string_view selection) {
  x_server();
  xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
  // Only "primary" is told apart; with any other name the ownership check below watches CLIPBOARD.
  const std::string atom_name = selection == "primary" ? "PRIMARY" : "CLIPBOARD";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      xcb, xcb_intern_atom(xcb, 0, static_cast<std::uint16_t>(atom_name.size()), atom_name.c_str()), nullptr);
  if (atom == nullptr) xlog::fatal("cannot reach the test's X server");
  const xcb_atom_t clipboard = atom->atom;
  std::free(atom);
  // Read before xclip starts, so the loop below can tell the new owner from the old one.
  const xcb_window_t before = clipboard_owner(xcb, clipboard);

  // -quiet keeps xclip in the foreground. Otherwise it would fork, and pid_ would name a process
  // that exits while another owns the selection.
  Child child = start_xclip({"-i", "-quiet", "-selection", std::string(selection), "-t", std::string(target)}, true);
  pid_ = child.pid;
  // This descriptor becomes readable when the process exits, which lets ended() wait with a bound.
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  // A pipe may take only part of a large input, so each write goes on from where the last one
  // stopped.
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t wrote = ::write(child.input, bytes.data() + written, bytes.size() - written);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) xlog::fatal("cannot hand xclip its input");
    written += static_cast<std::size_t>(wrote);
  }
  ::close(child.input);

  // xclip takes the clipboard once it has read its input; nothing tells
  // another client when, so ask the server until it has.
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (true) {
    const xcb_window_t owner = clipboard_owner(xcb, clipboard);
    if (owner != XCB_WINDOW_NONE && owner != before) break;
    if (ended(0) || std::chrono::steady_clock::now() > deadline) xlog::fatal("xclip did not take the clipboard");
  }
  xcb_disconnect(xcb);
}

// Waits up to bound_ms for the exit; 0 only checks. Once it has seen the exit it reaps the child
// and sets pid_ to -1, so later calls return true at once and the destructor sends no signal.
bool XclipOwner::ended(int bound_ms) {
  if (pid_ < 0) return true;
  pollfd exited{.fd = pidfd_, .events = POLLIN, .revents = 0};
  if (::poll(&exited, 1, bound_ms) != 1) return false;
  wait_exit(pid_);
  pid_ = -1;
  return true;
}

XclipOwner::~XclipOwner() {
  if (pid_ >= 0) {
    ::kill(pid_, SIGTERM);
    wait_exit(pid_);
  }
  if (pidfd_ >= 0) ::close(pidfd_);
}

}  // namespace zuda_x11::testing
