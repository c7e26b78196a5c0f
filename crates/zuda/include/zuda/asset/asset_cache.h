#pragma once

// AssetCache: the application's loads of assets (App::fetch_asset), one
// shared load per asset type and source, so a source is fetched and decoded
// once however many elements and windows ask for it.
//
// What it keeps, and for how long. An element asks for its asset on every
// frame that draws it (Window::use_asset), so being asked is being drawn:
//   - a running load is kept until it ends;
//   - a failed load answers its error to every ask while elements keep
//     asking; once nobody asked for kUnusedAfter it is forgotten, and the
//     next ask loads again (a network blip does not last the session);
//   - the outputs of sized assets (SizedAsset: decoded images) share a budget
//     of kRetainedBytes. When a finished load takes the total past it, the
//     outputs asked for least recently are released first, as long as the
//     total is still past it; an output asked for within kUnusedAfter is on
//     screen and stays, so the budget may be passed while a window shows
//     more than it holds. A released source loads again when asked.
// A load is counted, and the budget checked, when an ask first finds it
// ended. Releasing drops the cache's copy only: whoever still holds the
// output keeps it.
//
// Main thread only, like the App that owns it.

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "xstd/type_id.h"
#include "zuda/asset/asset.h"
#include "zuda/future/shared_task.h"
#include "zuda/future/waker.h"

namespace zuda::asset {

// Decoded images take four bytes a pixel: the frames of a screenful of large
// images (a 1920 × 1080 frame is 8 MiB) many times over, and a scroll back
// through them, fit; a long session of image replies stays within a small
// share of a desktop's memory.
inline constexpr std::size_t kRetainedBytes = std::size_t{256} << 20;
// Nobody asking for an output for this long means no frame draws it.
inline constexpr std::chrono::seconds kUnusedAfter{10};

// An output that fails: one with has_value(), like std::expected.
template <typename Output>
concept FallibleOutput = requires(const Output& output) {
  { output.has_value() } -> std::convertible_to<bool>;
};

class AssetCache {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  AssetCache() = default;
  AssetCache(const AssetCache&) = delete;
  AssetCache& operator=(const AssetCache&) = delete;

  // The load of `source` as asset A and whether this call started it (with
  // `start`, which returns the load's Task); asked at `now`.
  template <AssetType A, typename Start>
  std::pair<future::SharedTask<typename A::Output>, bool> fetch(const typename A::Source& source, Instant now,
                                                                Start&& start);

  // The bytes the kept outputs of sized assets report.
  std::size_t retained_bytes() const { return retained_bytes_; }
  // Loads kept, running, failed or finished.
  std::size_t load_count() const;

 private:
  class AnyLoads {
   public:
    virtual ~AnyLoads() = default;
    virtual std::size_t size() const = 0;
    // The ask serial of the least recently asked kept output that was last
    // asked before `unused_since`.
    virtual std::optional<std::uint64_t> least_recent(Instant unused_since) const = 0;
    // Releases that output; answers its bytes.
    virtual std::size_t release_least_recent(Instant unused_since) = 0;
  };

  template <AssetType A>
  class Loads;

  // Releases outputs least recently asked for first while the total is past
  // the budget and some output has gone unasked for kUnusedAfter.
  void keep_within_budget(Instant now);

  std::unordered_map<xstd::TypeId, std::unique_ptr<AnyLoads>> loads_;
  std::size_t retained_bytes_ = 0;
  // Orders asks, also those at one instant of a virtual clock.
  std::uint64_t next_ask_ = 0;
};

template <AssetType A>
class AssetCache::Loads final : public AnyLoads {
 public:
  using Output = typename A::Output;
  using Task = future::SharedTask<Output>;

  struct Entry {
    enum class State { Running, Kept, Failed };

    Task task;
    State state = State::Running;
    Instant last_asked;
    std::uint64_t ask = 0;
    std::size_t bytes = 0;  // of a kept output of a sized asset
  };

  std::unordered_map<typename A::Source, Entry, typename A::SourceHash, typename A::SourceEqual> entries;

  // Running → Kept or Failed when the load has ended; answers the bytes it
  // now keeps.
  static std::size_t settle(Entry& entry) {
    const char waiter = 0;
    std::optional<Output> output = entry.task.poll(&waiter, future::Waker::noop());
    if (!output) {
      entry.task.forget(&waiter);
      return 0;
    }
    if constexpr (FallibleOutput<Output>) {
      if (!output->has_value()) {
        entry.state = Entry::State::Failed;
        return 0;
      }
    }
    entry.state = Entry::State::Kept;
    if constexpr (SizedAsset<A>) entry.bytes = A::retained_bytes(*output);
    return entry.bytes;
  }

  std::size_t size() const override { return entries.size(); }

  std::optional<std::uint64_t> least_recent(Instant unused_since) const override {
    const Entry* oldest = find_least_recent(unused_since);
    return oldest ? std::optional(oldest->ask) : std::nullopt;
  }

  std::size_t release_least_recent(Instant unused_since) override {
    const Entry* oldest = find_least_recent(unused_since);
    if (oldest == nullptr) return 0;
    const std::size_t bytes = oldest->bytes;
    std::erase_if(entries, [&](const auto& entry) { return &entry.second == oldest; });
    return bytes;
  }

 private:
  const Entry* find_least_recent(Instant unused_since) const {
    const Entry* oldest = nullptr;
    for (const auto& [source, entry] : entries) {
      if (entry.state != Entry::State::Kept || entry.bytes == 0 || entry.last_asked > unused_since) continue;
      if (oldest == nullptr || entry.ask < oldest->ask) oldest = &entry;
    }
    return oldest;
  }
};

template <AssetType A, typename Start>
std::pair<future::SharedTask<typename A::Output>, bool> AssetCache::fetch(const typename A::Source& source,
                                                                          Instant now, Start&& start) {
  using Entry = typename Loads<A>::Entry;
  std::unique_ptr<AnyLoads>& slot = loads_[xstd::TypeId::of<A>()];
  if (!slot) slot = std::make_unique<Loads<A>>();
  auto& entries = static_cast<Loads<A>&>(*slot).entries;
  const std::uint64_t ask = next_ask_++;

  if (const auto found = entries.find(source); found != entries.end()) {
    Entry& entry = found->second;
    // A failure an earlier ask answered, asked for again after nobody did.
    const bool forgotten = entry.state == Entry::State::Failed && now - entry.last_asked >= kUnusedAfter;
    if (!forgotten) {
      const bool was_running = entry.state == Entry::State::Running;
      entry.last_asked = now;
      entry.ask = ask;
      if (was_running) {
        const std::size_t kept = Loads<A>::settle(entry);
        retained_bytes_ += kept;
        if (kept > 0) keep_within_budget(now);
      }
      return {entry.task, false};
    }
    entries.erase(found);
  }
  future::SharedTask<typename A::Output> task(std::forward<Start>(start)());
  entries.emplace(source, Entry{.task = task, .last_asked = now, .ask = ask});
  return {std::move(task), true};
}

}  // namespace zuda::asset
