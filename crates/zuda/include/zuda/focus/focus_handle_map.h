#pragma once

// The application's focus-handle map: one entry per focusable element,
// counted by the FocusHandles that name it, shared by the App and every
// handle. Handles are copied and dropped on any thread: counts are atomic,
// copying and dropping take only the read lock; creating an entry, changing
// its tab settings and purging after a release take the write lock.
//
// An entry whose count fell to zero lingers (its id is dead but its index is
// not reused) until purge_released() removes it. The App purges on each pass
// of its effect flush and blurs every window still focused on a purged id.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <shared_mutex>
#include <vector>

#include "zuda/focus/focus_id.h"

namespace zuda::focus {

class FocusHandleMap {
 public:
  FocusHandleMap() = default;
  FocusHandleMap(const FocusHandleMap&) = delete;
  FocusHandleMap& operator=(const FocusHandleMap&) = delete;

  // Removes the entries without handles, in index order, and returns their
  // ids so that windows focused on them can be blurred.
  std::vector<FocusId> purge_released();

 private:
  friend class FocusHandle;

  struct Entry {
    std::atomic<std::size_t> count{0};
    std::ptrdiff_t tab_index = 0;
    bool tab_stop = false;
    std::uint32_t version = 0;  // odd while the index is in use
  };

  // Callers hold the lock. The entry of that use of the index, counted or not.
  Entry* entry(FocusId id);

  mutable std::shared_mutex lock_;
  std::deque<Entry> entries_;  // grows without moving entries
  std::vector<std::uint32_t> free_indices_;
  // Whether some entry's count fell to zero since the last purge: lets the
  // flush, which purges before every effect, skip the write lock and the scan
  // when nothing was released. A zero count never rises again (for_id
  // refuses it), so a flagged entry waits for the next purge.
  std::atomic<bool> has_released_{false};
};

}  // namespace zuda::focus
