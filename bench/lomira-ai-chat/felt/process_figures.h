#pragma once

// What /proc tells of another process: the processor time it has used, how
// often its threads went to sleep, and its memory.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>

namespace user_feels {

struct ProcessTimes {
  // utime + stime of all its threads, in seconds (the kernel counts them in
  // ticks of 10 ms).
  double cpu_seconds = 0;
  // The time its threads alive now ran or waited to run (schedstat), in
  // seconds: a thread starved of a processor is busy too.
  double scheduled_seconds = 0;
  // Voluntary context switches of each thread alive now, by thread id: each
  // is a thread that waited and was woken again.
  std::map<pid_t, std::uint64_t> wakeups_by_thread;
};

// None once the process is gone.
std::optional<ProcessTimes> process_times(pid_t pid);

// The wake-ups between two readings of one process: those of every thread
// alive at the second, counted from the first (all of them for a thread
// started in between). A thread that ended in between takes its own with it,
// and a sum over the threads alive at each reading would then go backwards.
std::uint64_t wakeups_between(const ProcessTimes& before, const ProcessTimes& after);

struct ProcessMemory {
  double resident_mb = 0;       // VmRSS
  double peak_resident_mb = 0;  // VmHWM
};

std::optional<ProcessMemory> process_memory(pid_t pid);

// The bytes the process has had written to storage so far (write_bytes of
// /proc/<pid>/io: file pages it dirtied, wherever they are flushed from);
// none once it is gone.
std::optional<std::uint64_t> written_bytes(pid_t pid);

// The processor time used between two readings, as a percentage of one
// core over `seconds`.
inline double cpu_percent(const ProcessTimes& before, const ProcessTimes& after, double seconds) {
  return seconds > 0 ? 100.0 * (after.cpu_seconds - before.cpu_seconds) / seconds : 0.0;
}

}  // namespace user_feels
