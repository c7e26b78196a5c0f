#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "xlog/testing/fresh_process.h"
#include "xlog/testing/resident_peak.h"

namespace xlog::testing::resident_peak_tests {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// `size` bytes written, so that they are resident, then freed.
void touch(std::size_t size) {
  const auto block = std::make_unique<char[]>(size);
  std::memset(block.get(), 1, size);
  // The writes must happen even though nothing reads them.
  asm volatile("" : : "r"(block.get()) : "memory");
}

TEST(ResidentPeak, SeesMemoryTouchedAndGivenBackSinceItWasMade) {
  EXPECT_IN_FRESH_PROCESS({
    // A peak before the mark does not count.
    touch(96 * kMiB);
    const ResidentPeak peak;
    EXPECT_LT(peak.growth(), 16 * kMiB);
    touch(64 * kMiB);
    EXPECT_GE(peak.growth(), 60 * kMiB) << "freed again, but the peak stays";
    EXPECT_LT(peak.growth(), 96 * kMiB);
  });
}

}  // namespace
}  // namespace xlog::testing::resident_peak_tests
