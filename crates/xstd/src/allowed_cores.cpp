#include "xstd/allowed_cores.h"

namespace xstd {

cpu_set_t allowed_cores() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  // Fails only where the kernel's mask is larger than cpu_set_t (over 1,024
  // processors); so many cores are not a limit worth reading exactly.
  if (::sched_getaffinity(0, sizeof mask, &mask) != 0) {
    for (int core = 0; core < CPU_SETSIZE; ++core) CPU_SET(core, &mask);
  }
  return mask;
}

}  // namespace xstd
