#pragma once

// The cores this process may run on. `taskset`, a container's cpuset or a
// benchmark's lock may leave it two cores of a machine of sixty-four, and a
// pool sized from the machine's count would then start threads that only
// wait for one another.

#include <sched.h>

#include <algorithm>
#include <cstddef>

namespace xstd {

// The process's CPU affinity as the kernel reports it now. On a machine with
// more processors than a mask holds, every core the mask can name.
cpu_set_t allowed_cores();

// The cores set in `mask`, at least one: a process always runs somewhere.
inline std::size_t count_cores(const cpu_set_t& mask) {
  return std::max<std::size_t>(1, static_cast<std::size_t>(CPU_COUNT(&mask)));
}

// One thread per allowed core, within [least, most].
inline std::size_t threads_per_core(const cpu_set_t& allowed, std::size_t least, std::size_t most) {
  return std::clamp(count_cores(allowed), least, std::max(least, most));
}

}  // namespace xstd
