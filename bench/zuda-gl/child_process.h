#pragma once

// Figures that need a fresh process (the first frame, resident memory) come
// from a child: the benchmark executable runs itself again with a filter that
// selects one child case (or runs another program), and that case writes its
// figures to a pipe whose descriptor the parent put in an environment
// variable, then ends. The parent also times the child from its spawn to its
// figures, the start a user waits for, loading before main included.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace bench_child {

// Runs `program` with `arguments`, with `pipe_variable` naming the pipe's
// write end and the `extra_environment` entries added; true when the child
// wrote all of `figures`. `spawn_to_figures_ms`, when given, receives the
// time from the spawn to the figures' arrival.
inline bool run_program_and_read(std::string program, std::vector<std::string> arguments,
                                 const char* pipe_variable, std::vector<std::string> extra_environment,
                                 std::span<std::byte> figures, double* spawn_to_figures_ms = nullptr) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return false;
  extra_environment.insert(extra_environment.begin(), std::string(pipe_variable) + "=" + std::to_string(pipe_ends[1]));
  std::vector<char*> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) environment.push_back(*variable);
  for (std::string& variable : extra_environment) environment.push_back(variable.data());
  environment.push_back(nullptr);
  std::vector<char*> argument_pointers{program.data()};
  for (std::string& argument : arguments) argument_pointers.push_back(argument.data());
  argument_pointers.push_back(nullptr);

  pid_t child = 0;
  const auto started = std::chrono::steady_clock::now();
  const int spawned =
      ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argument_pointers.data(), environment.data());
  ::close(pipe_ends[1]);
  const auto read = spawned == 0 ? ::read(pipe_ends[0], figures.data(), figures.size()) : -1;
  if (spawn_to_figures_ms != nullptr) {
    *spawn_to_figures_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  }
  ::close(pipe_ends[0]);
  if (spawned == 0) ::waitpid(child, nullptr, 0);
  return read == static_cast<ssize_t>(figures.size());
}

// Runs this executable with `--benchmark_filter=<filter>` (run_program_and_read).
inline bool run_and_read(const char* pipe_variable, const std::string& filter,
                         std::vector<std::string> extra_environment, std::span<std::byte> figures,
                         double* spawn_to_figures_ms = nullptr) {
  return run_program_and_read("/proc/self/exe", {"--benchmark_filter=" + filter}, pipe_variable,
                              std::move(extra_environment), figures, spawn_to_figures_ms);
}

// The child's figures, or nothing when it could not start or wrote less.
template <std::size_t N>
std::optional<std::array<double, N>> run(const char* pipe_variable, const std::string& filter,
                                         std::vector<std::string> extra_environment = {}) {
  std::array<double, N> figures{};
  if (!run_and_read(pipe_variable, filter, std::move(extra_environment), std::as_writable_bytes(std::span(figures)))) {
    return std::nullopt;
  }
  return figures;
}

// In the child: hands `figures` to the parent and ends the process.
template <std::size_t N>
[[noreturn]] void report(const char* pipe_variable, const std::array<double, N>& figures) {
  const int pipe = std::atoi(std::getenv(pipe_variable));
  [[maybe_unused]] const auto written = ::write(pipe, figures.data(), sizeof figures);
  ::_exit(0);
}

}  // namespace bench_child
