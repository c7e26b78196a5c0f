#pragma once

// WindowManager: the open windows, in slots indexed by their WindowId. Ids
// come from a registry behind a read-write lock: reserving an id takes a free
// slot (or a new one) and makes its version current; freeing an id whose
// version is still current puts the slot back on the free list and advances
// its version, so the old id never finds a window again. A window is stored
// under a reserved id once it is built. Owned by the AppManager; the windows
// themselves are reached on the main thread only.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "zuda/window/window_id.h"

namespace zuda::window {

class Window;

class WindowManager {
 public:
  WindowManager();
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  WindowId new_window_id();
  // Frees `id` if it is still the slot's current id.
  void free_window_id(WindowId id);

  // The window stored under `id`, when the slot holds one of that version.
  Window* window(WindowId id);
  const Window* window(WindowId id) const;

  // Stores `window` under `id`; a window stored there before is destroyed.
  void insert(WindowId id, std::unique_ptr<Window> window);
  // Takes the window stored under `id` out.
  std::unique_ptr<Window> remove(WindowId id);
  // Destroys every stored window.
  void clear();

  // The ids of the stored windows, in slot order.
  std::vector<WindowId> ids() const;

 private:
  // A stored window with the version of the id it is stored under.
  struct Slot {
    std::unique_ptr<Window> window;
    std::uint32_t version = 0;
  };

  // The registry: each slot's current version (odd while reserved) and the
  // free slots.
  mutable std::shared_mutex registry_lock_;
  std::vector<std::uint32_t> versions_;
  std::vector<std::uint32_t> free_slots_;

  std::vector<Slot> slots_;
};

}  // namespace zuda::window
