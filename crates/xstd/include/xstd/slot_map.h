#pragma once

// SlotMap: values under versioned keys it issues itself; SecondaryMap: values
// kept under the keys of a SlotMap.
//
//   xstd::SlotMap<Job> jobs;
//   const xstd::SlotKey key = jobs.insert(job);
//   jobs.remove(key);                      // the value comes back
//   jobs.contains(key);                    // false, and stays false
//
// A key is a slot index and the slot's version. Removing a value frees its
// slot for a later insert under a new version, so a stale key never reaches
// the new value. A slot whose version would wrap around is retired instead of
// reused: a key that was freed never equals a key issued later, however long
// the map lives.
//
// Limits: at most kMaxLive keys issued and not freed at once; past that (or
// when every index is used up) insert stops the program, since handing out a
// duplicate key would break every holder of one.
//
// Insert, lookup and removal are constant time (amortised for insert). Not
// thread-safe: the owner guards a map shared between threads.
//
// Keys: SlotKey, or a type of the owner's own with the same two members
// (index, version), so keys of different maps do not mix.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "xlog/fatal.h"

namespace xstd {

struct SlotKey {
  std::uint32_t index = 0;
  std::uint32_t version = 0;

  friend bool operator==(const SlotKey&, const SlotKey&) = default;
};

template <typename Key>
concept SlotKeyType = requires(const Key key) {
  { key.index } -> std::convertible_to<std::uint32_t>;
  { key.version } -> std::convertible_to<std::uint32_t>;
  Key{std::uint32_t{}, std::uint32_t{}};
};

template <typename T, SlotKeyType Key = SlotKey>
class SlotMap {
 public:
  static constexpr std::uint32_t kMaxLive = std::numeric_limits<std::uint32_t>::max() - 1;

  // Stores `value` under a new key.
  Key insert(T value) {
    if (live_ >= kMaxLive) xlog::fatal("slot map is full: too many keys in use");
    std::uint32_t index = first_free_;
    if (index == kNoFree) {
      if (slots_.size() >= kNoFree) xlog::fatal("slot map is full: every slot index is used up");
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    } else {
      first_free_ = slots_[index].next_free;
    }
    Slot& slot = slots_[index];
    ++slot.version;  // odd: in use
    slot.value.emplace(std::move(value));
    ++live_;
    return Key{index, slot.version};
  }

  // The value of `key`, removed; none for a key that is not in use.
  std::optional<T> remove(Key key) {
    Slot* slot = find(key);
    if (slot == nullptr) return std::nullopt;
    std::optional<T> value = std::exchange(slot->value, std::nullopt);
    --live_;
    if (slot->version == kLastVersion) return value;  // retired: never issued again
    ++slot->version;  // even: free
    slot->next_free = first_free_;
    first_free_ = key.index;
    return value;
  }

  bool contains(Key key) const { return find(key) != nullptr; }
  T* get(Key key) {
    Slot* slot = find(key);
    return slot != nullptr ? &*slot->value : nullptr;
  }
  const T* get(Key key) const { return const_cast<SlotMap*>(this)->get(key); }

  // Keys in use.
  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

 private:
  static constexpr std::uint32_t kNoFree = std::numeric_limits<std::uint32_t>::max();
  // The last odd version: a slot freed at it is retired.
  static constexpr std::uint32_t kLastVersion = std::numeric_limits<std::uint32_t>::max();

  struct Slot {
    // Odd while in use; 0 before first use.
    std::uint32_t version = 0;
    std::uint32_t next_free = kNoFree;
    std::optional<T> value;
  };

  Slot* find(Key key) {
    if (key.index >= slots_.size()) return nullptr;
    Slot& slot = slots_[key.index];
    return slot.value && slot.version == key.version ? &slot : nullptr;
  }
  const Slot* find(Key key) const { return const_cast<SlotMap*>(this)->find(key); }

  std::vector<Slot> slots_;
  std::uint32_t first_free_ = kNoFree;
  std::uint32_t live_ = 0;
};

// Values under the keys of a SlotMap: one value per slot index, found only
// through the very key (index and version) it was stored with.
template <typename V, SlotKeyType Key = SlotKey>
class SecondaryMap {
 public:
  // Stores `value` under `key`. Returns what the slot held before: the
  // value of the same key, or one left under a stale key of that slot; the
  // caller decides where it is destroyed.
  std::optional<V> insert(Key key, V value) {
    if (key.index >= entries_.size()) entries_.resize(static_cast<std::size_t>(key.index) + 1);
    auto& entry = entries_[key.index];
    std::optional<V> displaced;
    if (entry) {
      displaced.emplace(std::move(entry->value));
      --size_;
    }
    entry.emplace(Entry{key.version, std::move(value)});
    ++size_;
    return displaced;
  }

  // The value stored under `key`, removed; none when another key's value (or
  // nothing) is in its slot.
  std::optional<V> remove(Key key) {
    auto* entry = find(key);
    if (entry == nullptr) return std::nullopt;
    std::optional<V> value(std::move((*entry)->value));
    entry->reset();
    --size_;
    return value;
  }

  // Removes every entry for which `pred(key, value)` holds and returns them,
  // in slot order.
  template <typename Pred>
  std::vector<std::pair<Key, V>> extract_if(Pred pred) {
    std::vector<std::pair<Key, V>> taken;
    for (std::size_t index = 0; index < entries_.size(); ++index) {
      auto& entry = entries_[index];
      if (!entry) continue;
      const Key key{static_cast<std::uint32_t>(index), entry->version};
      if (!pred(key, entry->value)) continue;
      taken.emplace_back(key, std::move(entry->value));
      entry.reset();
      --size_;
    }
    return taken;
  }

  bool contains(Key key) const { return const_cast<SecondaryMap*>(this)->find(key) != nullptr; }
  V* get(Key key) {
    auto* entry = find(key);
    return entry != nullptr ? &(*entry)->value : nullptr;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  struct Entry {
    std::uint32_t version;
    V value;
  };

  std::optional<Entry>* find(Key key) {
    if (key.index >= entries_.size()) return nullptr;
    auto& entry = entries_[key.index];
    return entry && entry->version == key.version ? &entry : nullptr;
  }

  std::vector<std::optional<Entry>> entries_;
  std::size_t size_ = 0;
};

}  // namespace xstd
