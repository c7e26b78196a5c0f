#pragma once

// Starting other programs, never through a shell: each gets exactly the
// arguments given, so text from outside (a link, a path) is one argument
// whatever characters it holds. The children inherit no descriptor of ours
// beyond the standard three.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "xstd/error.h"
#include "zuda/executor/background_executor.h"

namespace zuda_x11 {

// Starts argv[0], looked up on PATH, with `argv`.
xstd::Result<pid_t> spawn_program(const std::vector<std::string>& argv);

// How a program ended and what it wrote to its standard output.
struct ProgramOutput {
  // The exit status; -1 when a signal ended it.
  int status = -1;
  std::string standard_output;
};

// Runs argv[0] as spawn_program does, its standard output read into memory,
// and waits for its end: blocks the calling thread meanwhile. Fails when it
// cannot be started.
xstd::Result<ProgramOutput> run_for_output(const std::vector<std::string>& argv);

// Starts argv[0] as spawn_program does and collects its exit on a thread of
// `background` (the wait blocks). A failure to start or a failed wait is
// logged with `what` as its context.
void run_detached(const std::vector<std::string>& argv, const zuda::executor::BackgroundExecutor& background,
                  std::string what);

// Starts a relauncher: a process that waits until this process has ended
// (through a pidfd of it, so a reused process id cannot fool it), then execs
// `executable` with `argv` in its place. Fails when `executable` is not a
// regular file this process may run, or the relauncher cannot be started;
// this process is left as it was.
xstd::Result<void> spawn_relauncher(const std::filesystem::path& executable, const std::vector<std::string>& argv);

}  // namespace zuda_x11
