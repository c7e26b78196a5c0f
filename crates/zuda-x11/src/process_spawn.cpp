#include "process_spawn.h"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <system_error>

#include "xlog/xlog.h"
#include "zuda/future/future.h"

extern char** environ;

namespace zuda_x11 {
namespace {

std::string errno_text(int error) { return std::system_category().message(error); }

// argv as exec takes it; the strings must outlive it.
std::vector<char*> exec_arguments(const std::vector<std::string>& argv) {
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  return arguments;
}

zuda::future::Future<void> reap(pid_t pid, std::string what) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno == EINTR) continue;
    XLOG_ERROR("{}: waiting for process {} failed: {}", what, pid, errno_text(errno));
    co_return;
  }
  co_return;
}

// Starts argv[0] with no descriptor of ours beyond the standard three; with
// `output`, that descriptor becomes its standard output.
xstd::Result<pid_t> spawn_with(const std::vector<std::string>& argv, std::optional<int> output) {
  if (argv.empty()) return xstd::fail("no program to start");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output) posix_spawn_file_actions_adddup2(&actions, *output, STDOUT_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  std::vector<char*> arguments = exec_arguments(argv);
  pid_t pid = -1;
  const int error = ::posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return xstd::fail("starting {} failed: {}", argv[0], errno_text(error));
  return pid;
}

}  // namespace

xstd::Result<pid_t> spawn_program(const std::vector<std::string>& argv) { return spawn_with(argv, std::nullopt); }

xstd::Result<ProgramOutput> run_for_output(const std::vector<std::string>& argv) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return xstd::fail("making a pipe failed: {}", errno_text(errno));
  auto pid = spawn_with(argv, pipe_ends[1]);
  ::close(pipe_ends[1]);
  if (!pid) {
    ::close(pipe_ends[0]);
    return std::unexpected(std::move(pid.error()));
  }
  ProgramOutput output;
  char buffer[4096];
  for (;;) {
    const ssize_t read = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (read > 0) {
      output.standard_output.append(buffer, static_cast<std::size_t>(read));
    } else if (read == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(*pid, &status, 0) < 0) {
    if (errno != EINTR) return xstd::fail("waiting for {} failed: {}", argv[0], errno_text(errno));
  }
  if (WIFEXITED(status)) output.status = WEXITSTATUS(status);
  return output;
}

void run_detached(const std::vector<std::string>& argv, const zuda::executor::BackgroundExecutor& background,
                  std::string what) {
  auto pid = spawn_program(argv);
  if (!pid) {
    XLOG_ERROR("{}", std::move(pid.error()).context(what).report());
    return;
  }
  background.spawn(reap(*pid, std::move(what))).detach();
}

xstd::Result<void> spawn_relauncher(const std::filesystem::path& executable, const std::vector<std::string>& argv) {
  if (::access(executable.c_str(), X_OK) != 0) {
    return xstd::fail("cannot run {}: {}", executable.string(), errno_text(errno));
  }
  // A folder passes the access check too; found only once we have ended, it
  // would leave nothing running.
  if (std::error_code error; !std::filesystem::is_regular_file(executable, error)) {
    return xstd::fail("cannot run {}: not a regular file", executable.string());
  }
  // glibc's wrapper is declared without C linkage for C++; the call is the same.
  const int self = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
  if (self < 0) return xstd::fail("opening a pidfd of this process failed: {}", errno_text(errno));
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> arguments = exec_arguments(argv);
  const char* program = executable.c_str();
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(self);
    return xstd::fail("fork failed: {}", errno_text(error));
  }
  if (child == 0) {
    // Out of our session, so closing our terminal does not end it.
    ::setsid();
    pollfd ended{.fd = self, .events = POLLIN, .revents = 0};
    while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
    }
    ::close_range(STDERR_FILENO + 1, UINT_MAX, 0);
    ::execv(program, arguments.data());
    ::_exit(127);
  }
  ::close(self);
  return {};
}

}  // namespace zuda_x11
