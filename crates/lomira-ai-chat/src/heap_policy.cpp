#include "lomira_ai_chat/heap_policy.h"

#include <malloc.h>

#include <cstddef>

#include "xlog/xlog.h"

namespace lomira_ai_chat {

namespace {
constexpr std::size_t kKeptFreeAtTop = std::size_t{8} << 20;
constexpr std::size_t kGrowthStep = std::size_t{16} << 20;
// Each heap keeps its own free top, so the heaps' count bounds what sits
// free and resident at rest; the C library would make up to eight per core.
constexpr int kMostHeaps = 4;
}  // namespace

void apply_heap_policy() {
  // mallopt answers 1 when it took the setting.
  if (::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeAtTop)) != 1 ||
      ::mallopt(M_TOP_PAD, static_cast<int>(kGrowthStep)) != 1 || ::mallopt(M_ARENA_MAX, kMostHeaps) != 1) {
    XLOG_WARN("the heap policy was not taken: the C library's defaults stay");
  }
}

void release_free_heap() { ::malloc_trim(0); }

}  // namespace lomira_ai_chat
