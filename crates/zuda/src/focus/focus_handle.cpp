/*
 * Counts the handles of each focus entry, in a map whose slots are reused under new versions, odd
 * while in use and even while free. Handles change the count under the shared lock; creating and
 * purging entries takes the exclusive one. The last release only raises a flag, and purge_released
 * later frees the entry and reports its id. Tab settings live both in the handle and in the entry,
 * from which new handles for the same id take theirs.
 */
#include "zuda/focus/focus_handle.h"

#include <mutex>

#include <fmt/format.h>

#include "xlog/fatal.h"
#include "zuda/focus/focus_handle_map.h"

namespace zuda::focus {

std::string FocusId::debug_text() const { return fmt::format("FocusId({}v{})", index, version); }

FocusHandleMap::Entry* FocusHandleMap::entry(FocusId id) {
  if (id.index >= entries_.size()) return nullptr;
  Entry& found = entries_[id.index];
  return found.version == id.version && found.version % 2 == 1 ? &found : nullptr;
}

std::vector<FocusId> FocusHandleMap::purge_released() {
  // A release that lands after this check is taken by the next purge.
  if (!has_released_.load(std::memory_order_acquire)) return {};
  std::vector<FocusId> released;
  std::unique_lock lock(lock_);
  // Releases set this flag under the shared lock, so none can fall between the clearing and the
  // scan.
  has_released_.store(false, std::memory_order_relaxed);
  for (std::uint32_t index = 0; index < entries_.size(); ++index) {
    Entry& entry = entries_[index];
    if (entry.version % 2 == 0 || entry.count.load(std::memory_order_acquire) != 0) continue;
    released.push_back(FocusId{index, entry.version});
    // Goes from odd to even, so old ids stop matching: version 1 becomes 2, and the next handle in
    // this slot gets 3.
    ++entry.version;
    free_indices_.push_back(index);
  }
  return released;
}

FocusHandle::FocusHandle(std::shared_ptr<FocusHandleMap> handles) : handles_(std::move(handles)) {
  std::unique_lock lock(handles_->lock_);
  std::uint32_t index = 0;
  if (handles_->free_indices_.empty()) {
    index = static_cast<std::uint32_t>(handles_->entries_.size());
    handles_->entries_.emplace_back();
  } else {
    index = handles_->free_indices_.back();
    handles_->free_indices_.pop_back();
  }
  FocusHandleMap::Entry& entry = handles_->entries_[index];
  // A free entry has an even version, so one step makes it odd and live.
  ++entry.version;
  entry.count.store(1, std::memory_order_relaxed);
  // A reused entry still carries the settings of its previous owner.
  entry.tab_index = 0;
  entry.tab_stop = false;
  id_ = FocusId{index, entry.version};
}

// Adopts a reference that for_id has already counted and adds none itself.
FocusHandle::FocusHandle(FocusId id, std::shared_ptr<FocusHandleMap> handles, std::ptrdiff_t tab_index,
                         bool tab_stop)
    : id_(id), handles_(std::move(handles)), own_tab_index_(tab_index), own_tab_stop_(tab_stop) {}

std::optional<FocusHandle> FocusHandle::for_id(FocusId id, const std::shared_ptr<FocusHandleMap>& handles) {
  std::shared_lock lock(handles->lock_);
  FocusHandleMap::Entry* entry = handles->entry(id);
  if (entry == nullptr) return std::nullopt;
  // The count rises only from a nonzero value. A failed exchange reloads it, so an entry awaiting
  // its purge cannot be revived.
  std::size_t count = entry->count.load(std::memory_order_relaxed);
  do {
    if (count == 0) return std::nullopt;  // the last handle is gone
  } while (!entry->count.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel,
                                               std::memory_order_relaxed));
  return FocusHandle(id, handles, entry->tab_index, entry->tab_stop);
}

FocusHandle::FocusHandle(const FocusHandle& other) : id_(other.id_) {
  // Copying goes through for_id, so the copy gets the entry's tab settings and not the source's
  // own fields. A moved-from source has no map and ends in the fatal error below.
  std::optional<FocusHandle> copy = other.handles_ ? for_id(other.id_, other.handles_) : std::nullopt;
  if (!copy) xlog::fatal(fmt::format("cannot copy {}: its focus entry is gone", other.debug_text()));
  *this = std::move(*copy);
}

FocusHandle& FocusHandle::operator=(const FocusHandle& other) {
  // The new reference is counted before the old one is released.
  if (this != &other) *this = FocusHandle(other);
  return *this;
}

// The source loses its map pointer, which makes its later release do nothing.
FocusHandle::FocusHandle(FocusHandle&& other) noexcept
    : id_(other.id_),
      handles_(std::move(other.handles_)),
      own_tab_index_(other.own_tab_index_),
      own_tab_stop_(other.own_tab_stop_) {}

FocusHandle& FocusHandle::operator=(FocusHandle&& other) noexcept {
  if (this != &other) {
    release();
    id_ = other.id_;
    handles_ = std::move(other.handles_);
    own_tab_index_ = other.own_tab_index_;
    own_tab_stop_ = other.own_tab_stop_;
  }
  return *this;
}

FocusHandle::~FocusHandle() { release(); }

void FocusHandle::release() {
  if (!handles_) return;
  {
    // The shared lock is enough, as the count is atomic and only the entry must stay in place.
    std::shared_lock lock(handles_->lock_);
    FocusHandleMap::Entry* entry = handles_->entry(id_);
    if (entry == nullptr) xlog::fatal(fmt::format("cannot drop {}: its focus entry is gone", debug_text()));
    // Set under the read lock, so a purge that takes the write lock after it
    // sees the zero count.
    if (entry->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      handles_->has_released_.store(true, std::memory_order_release);
    }
  }
  // Done after the lock is gone, because this may be the last owner of the map and would destroy
  // the mutex with it.
  handles_.reset();
}

FocusHandle FocusHandle::tab_index(std::ptrdiff_t tab_index) && {
  tab_index_(tab_index);
  return std::move(*this);
}

FocusHandle& FocusHandle::tab_index_(std::ptrdiff_t tab_index) {
  own_tab_index_ = tab_index;
  if (handles_) {
    // Exclusive, because for_id reads this plain field under the shared lock.
    std::unique_lock lock(handles_->lock_);
    if (FocusHandleMap::Entry* entry = handles_->entry(id_)) entry->tab_index = tab_index;
  }
  return *this;
}

FocusHandle FocusHandle::tab_stop(bool tab_stop) && {
  tab_stop_(tab_stop);
  return std::move(*this);
}

FocusHandle& FocusHandle::tab_stop_(bool tab_stop) {
  // Later copies take the new value from the entry, while other handles already alive keep their
  // own field.
  own_tab_stop_ = tab_stop;
  if (handles_) {
    std::unique_lock lock(handles_->lock_);
    if (FocusHandleMap::Entry* entry = handles_->entry(id_)) entry->tab_stop = tab_stop;
  }
  return *this;
}

std::string FocusHandle::debug_text() const { return "FocusHandle(" + id_.debug_text() + ")"; }

}  // namespace zuda::focus
