#pragma once

// A FocusHandle makes an element focusable: a counted handle to one entry of
// the application's FocusHandleMap. Handles are cheap to copy and may be
// copied or dropped on any thread. The entry lives while any handle of it
// does; after the last one is dropped the id is dead (for_id finds nothing)
// and the next purge removes the entry.
//
// Each handle keeps its own copy of the entry's tab index and tab-stop flag,
// which the frame's tab order reads; the builders update both.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "zuda/focus/focus_id.h"

namespace zuda::window {
class Window;
}

namespace zuda::focus {

class FocusHandleMap;

class FocusHandle {
 public:
  // A new entry with tab index 0, not a tab stop.
  explicit FocusHandle(std::shared_ptr<FocusHandleMap> handles);

  // Another handle of a live entry, or none once its last handle is gone.
  static std::optional<FocusHandle> for_id(FocusId id, const std::shared_ptr<FocusHandleMap>& handles);

  // Copies count one more handle of the entry; the copy's tab settings come
  // from the entry. A moved-from handle is inert.
  FocusHandle(const FocusHandle& other);
  FocusHandle& operator=(const FocusHandle& other);
  FocusHandle(FocusHandle&& other) noexcept;
  FocusHandle& operator=(FocusHandle&& other) noexcept;
  ~FocusHandle();

  FocusId focus_id() const { return id_; }
  // Whether the window's focused element is this handle's.
  bool is_focused(const window::Window& window) const;
  std::ptrdiff_t tab_index() const { return own_tab_index_; }
  bool is_tab_stop() const { return own_tab_stop_; }

  // The position within the enclosing tab group; negative indices come first.
  FocusHandle tab_index(std::ptrdiff_t tab_index) &&;
  FocusHandle& tab_index_(std::ptrdiff_t tab_index);
  // Whether Tab and Shift-Tab may land on the element.
  FocusHandle tab_stop(bool tab_stop) &&;
  FocusHandle& tab_stop_(bool tab_stop);

  // "FocusHandle(FocusId(3v1))"
  std::string debug_text() const;

 private:
  FocusHandle(FocusId id, std::shared_ptr<FocusHandleMap> handles, std::ptrdiff_t tab_index, bool tab_stop);
  void release();

  FocusId id_;
  std::shared_ptr<FocusHandleMap> handles_;
  std::ptrdiff_t own_tab_index_ = 0;
  bool own_tab_stop_ = false;
};

}  // namespace zuda::focus
