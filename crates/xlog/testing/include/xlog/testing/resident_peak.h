#pragma once

// How much more memory a piece of work made the process hold at its peak,
// for tests that bound what the work may take whatever its input:
//
//   TEST(ModelList, AnEndlessListIsCutAtItsLimit) {
//     EXPECT_IN_FRESH_PROCESS({
//       ... set up ...
//       const xlog::testing::ResidentPeak peak;
//       ... the work ...
//       EXPECT_LT(peak.growth(), (std::size_t{64} << 20) + xlog::testing::kQuarantineAllowance);
//     });
//   }
//
// The figure is the kernel's high-water mark of resident memory (VmHWM in
// /proc/self/status), reset when the ResidentPeak is made, less what was
// resident then. A peak is the process's, so the test runs in a process of
// its own (fresh_process.h): neither earlier tests nor the threads of later
// ones count.

#include <cstddef>

namespace xlog::testing {

// What a bound allows for memory freed but still resident: AddressSanitizer
// keeps freed blocks in quarantine (256 MiB by default) before it reuses
// them, so there a peak counts much of what was allocated and freed since
// the mark too, not only what was held at once.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t kQuarantineAllowance = std::size_t{160} << 20;
#else
inline constexpr std::size_t kQuarantineAllowance = 0;
#endif

class ResidentPeak {
 public:
  // Resets the process's high-water mark to what is resident now.
  ResidentPeak();

  // Bytes by which the high-water mark has risen since.
  std::size_t growth() const;

 private:
  std::size_t start_;
};

}  // namespace xlog::testing
