#pragma once

// WindowManager: the open windows, in slots indexed by their WindowId. Ids
// come from a registry behind a read-write lock. A slot's version is odd
// while its id is in use and even while it is free; a new slot starts at 1.
// Reserving an id reuses the most recently freed slot (making its version
// odd) before it appends one; freeing an id whose version is still current
// links the slot at the head of the free list and makes its version even,
// so the old id never finds a window again. Slot 0 is never used: index 0
// names no window. A window is stored under a reserved id once it is built.
// Owned by the AppManager; the windows themselves are reached on the main
// thread only.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "zuda/Forward.h"
#include "zuda/windowing/window_id.h"

namespace zuda::app {

class WindowManager {
 public:
  WindowManager();
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Stops the program when the count of ids in use would reach 2^32 - 1.
  windowing::WindowId new_window_id();
  // Frees `id` if it is still the slot's current id.
  void free_window_id(windowing::WindowId id);

  // The window stored under `id`, when the slot holds one of that version.
  window::Window* window(windowing::WindowId id);
  const window::Window* window(windowing::WindowId id) const;

  // Stores `window` under `id`; a window stored there before is destroyed.
  void insert(windowing::WindowId id, std::unique_ptr<window::Window> window);
  // Takes the window stored under `id` out.
  std::unique_ptr<window::Window> remove(windowing::WindowId id);
  // Destroys every stored window, in index order, then frees every id in
  // use from index 1 up.
  void clear();

  // The ids of the stored windows, in slot order.
  std::vector<windowing::WindowId> ids() const;

 private:
  // A stored window with the version of the id it is stored under.
  struct Slot {
    std::unique_ptr<window::Window> window;
    std::uint32_t version = 0;
  };

  // Frees `id` under the held registry lock.
  void free_locked(windowing::WindowId id);

  // The registry: each slot's current version (slot 0 a sentinel), the free
  // slots with the most recently freed last, and the count of ids in use.
  mutable std::shared_mutex registry_lock_;
  std::vector<std::uint32_t> versions_{0};
  std::vector<std::uint32_t> free_slots_;
  std::uint32_t ids_in_use_ = 0;

  std::vector<Slot> slots_;
};

}  // namespace zuda::app
