/*
 * Hands out versioned window ids and owns the windows stored under them. Id bookkeeping is guarded
 * by registry_lock_, whereas the window slots are used without it. A window goes in under an id
 * reserved earlier, and taking it out doesn't free that id.
 */
#include "zuda/app/window_manager.h"

#include <limits>
#include <mutex>
#include <utility>

#include "xlog/fatal.h"
#include "zuda/window/window.h"

namespace zuda::app {

WindowManager::WindowManager() = default;

WindowManager::~WindowManager() { clear(); }

// Freed indexes are reused before new ones are made. A fresh index goes from version 0 to 1;
// freeing makes it 2 and the next use 3, so an old id with version 1 no longer matches.
windowing::WindowId WindowManager::new_window_id() {
  std::unique_lock lock(registry_lock_);
  if (ids_in_use_ + 1 == std::numeric_limits<std::uint32_t>::max()) xlog::fatal("window id space exhausted");
  ++ids_in_use_;
  std::uint32_t index;
  if (!free_slots_.empty()) {
    index = free_slots_.back();
    free_slots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(versions_.size());
    versions_.push_back(0);
  }
  const std::uint32_t version = ++versions_[index];  // odd: reserved
  return windowing::WindowId{index, version};
}

void WindowManager::free_window_id(windowing::WindowId id) {
  std::unique_lock lock(registry_lock_);
  free_locked(id);
}

// The caller must hold registry_lock_. The version check makes freeing the same id twice harmless,
// as the first call has already moved the version on. Index 0 is never freed.
void WindowManager::free_locked(windowing::WindowId id) {
  if (id.index == 0 || id.index >= versions_.size() || versions_[id.index] != id.version) return;
  ++versions_[id.index];  // even: free
  free_slots_.push_back(id.index);
  --ids_in_use_;
}

// Null for an id that is reserved but has no window yet, and for an outdated id whose slot now
// holds another window.
window::Window* WindowManager::window(windowing::WindowId id) {
  if (id.index >= slots_.size()) return nullptr;
  Slot& slot = slots_[id.index];
  return slot.window && slot.version == id.version ? slot.window.get() : nullptr;
}

const window::Window* WindowManager::window(windowing::WindowId id) const { return const_cast<WindowManager*>(this)->window(id); }

void WindowManager::insert(windowing::WindowId id, std::unique_ptr<window::Window> window) {
  if (id.index >= slots_.size()) slots_.resize(id.index + 1);
  Slot& slot = slots_[id.index];
  std::unique_ptr<window::Window> replaced = std::exchange(slot.window, std::move(window));
  slot.version = id.version;
  // `replaced` is destroyed here, after the new window is stored.
}

std::unique_ptr<window::Window> WindowManager::remove(windowing::WindowId id) {
  if (window(id) == nullptr) return nullptr;
  return std::move(slots_[id.index].window);
}

void WindowManager::clear() {
  // Destroyed one at a time, each taken out first, so a window's destruction
  // never finds itself stored.
  for (Slot& slot : slots_) std::unique_ptr<window::Window> gone = std::move(slot.window);

  // Locked only now, so a window's destructor above can free its id without meeting a lock this
  // thread already holds.
  std::unique_lock lock(registry_lock_);
  for (std::uint32_t index = 1; index < versions_.size(); ++index) {
    // Odd versions are still reserved, so this also retires ids that never got a window.
    if (versions_[index] % 2 == 1) free_locked(windowing::WindowId{index, versions_[index]});
  }
}

std::vector<windowing::WindowId> WindowManager::ids() const {
  std::vector<windowing::WindowId> ids;
  for (std::size_t index = 0; index < slots_.size(); ++index) {
    if (slots_[index].window) ids.push_back(windowing::WindowId{static_cast<std::uint32_t>(index), slots_[index].version});
  }
  return ids;
}

}  // namespace zuda::app
