/*
 * Counts loads across all asset types and trims what the cache retains once it exceeds a byte
 * budget.
 */
#include "zuda/asset/asset_cache.h"

namespace zuda::asset {

std::size_t AssetCache::load_count() const {
  std::size_t count = 0;
  for (const auto& [type, loads] : loads_) count += loads->size();
  return count;
}

// Each round releases the load with the lowest ask number among all types' candidates. It stops
// within budget or when no type offers a candidate, so recently used loads can keep the total
// above the budget.
void AssetCache::keep_within_budget(Instant now) {
  const Instant unused_since = now - kUnusedAfter;
  while (retained_bytes_ > kRetainedBytes) {
    AnyLoads* oldest = nullptr;
    std::uint64_t oldest_ask = 0;
    for (const auto& [type, loads] : loads_) {
      const std::optional<std::uint64_t> ask = loads->least_recent(unused_since);
      if (ask && (oldest == nullptr || *ask < oldest_ask)) {
        oldest = loads.get();
        oldest_ask = *ask;
      }
    }
    if (oldest == nullptr) return;
    retained_bytes_ -= oldest->release_least_recent(unused_since);
  }
}

}  // namespace zuda::asset
