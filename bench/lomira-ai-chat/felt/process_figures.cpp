/*
 * Turns the text files under /proc into processor, wake-up, memory and storage figures for a
 * process, read from outside it. process_times takes one snapshot from stat and the task folder,
 * and wakeups_between compares two such snapshots by thread id. The readers keep no state between
 * calls and return none when the file they depend on cannot be read.
 */
#include "process_figures.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace user_feels {

std::optional<ProcessTimes> process_times(pid_t pid) {
  const std::filesystem::path process = "/proc/" + std::to_string(pid);
  std::ifstream stat(process / "stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // "pid (name) state ...": the name may hold spaces and parentheses, so
  // the fields are counted from the last ')'; utime and stime are fields 14
  // and 15, the 12th and 13th after it.
  const auto name_end = line.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(name_end + 1));
  std::string field;
  // Skips eleven fields, from the state (field 3) to field 13, so that the next two read are utime
  // and stime.
  for (int i = 0; i < 11; ++i) fields >> field;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  if (!(fields >> utime >> stime)) return std::nullopt;
  ProcessTimes times;
  times.cpu_seconds = static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));

  std::error_code error;
  // With the error code passed in, a task folder that cannot be opened gives an empty loop: the
  // processor time read above is still returned, without thread figures.
  for (const auto& task : std::filesystem::directory_iterator(process / "task", error)) {
    // "nanoseconds on a processor, nanoseconds waiting for one, slices"
    std::ifstream schedstat(task.path() / "schedstat");
    unsigned long long ran = 0;
    unsigned long long waited = 0;
    if (schedstat >> ran >> waited) times.scheduled_seconds += static_cast<double>(ran + waited) / 1e9;
    std::ifstream status(task.path() / "status");
    std::string key;
    while (status >> key) {
      if (key == "voluntary_ctxt_switches:") {
        std::uint64_t switches = 0;
        status >> switches;
        times.wakeups_by_thread[static_cast<pid_t>(std::stol(task.path().filename().string()))] = switches;
      }
      status.ignore(1 << 12, '\n');
    }
  }
  return times;
}

std::uint64_t wakeups_between(const ProcessTimes& before, const ProcessTimes& after) {
  std::uint64_t wakeups = 0;
  for (const auto& [thread, switches] : after.wakeups_by_thread) {
    const auto earlier = before.wakeups_by_thread.find(thread);
    // A thread at 40 and then 55 adds 15, one first seen at 9 adds 9, and a reused id going from
    // 40 to 3 adds 3.
    const std::uint64_t then = earlier == before.wakeups_by_thread.end() ? 0 : earlier->second;
    // A thread id reused by a newer thread starts again from nothing.
    wakeups += switches >= then ? switches - then : switches;
  }
  return wakeups;
}

std::optional<ProcessMemory> process_memory(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  if (!status) return std::nullopt;
  ProcessMemory memory;
  std::string key;
  while (status >> key) {
    double kilobytes = 0;
    // 204800 kB becomes 200. A figure whose line is absent stays 0, so 0 can also mean that the
    // kernel gave none.
    if (key == "VmRSS:" && status >> kilobytes) memory.resident_mb = kilobytes / 1024.0;
    if (key == "VmHWM:" && status >> kilobytes) memory.peak_resident_mb = kilobytes / 1024.0;
    status.ignore(1 << 12, '\n');
  }
  return memory;
}

std::optional<std::uint64_t> written_bytes(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  while (io >> key) {
    std::uint64_t bytes = 0;
    // The whole word is compared, so cancelled_write_bytes: does not match.
    if (key == "write_bytes:" && io >> bytes) return bytes;
    io.ignore(1 << 10, '\n');
  }
  return std::nullopt;
}

}  // namespace user_feels
