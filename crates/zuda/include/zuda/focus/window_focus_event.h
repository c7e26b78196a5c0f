#pragma once

#include <algorithm>
#include <vector>

#include "zuda/focus/focus_id.h"

namespace zuda::focus {

// What a focus change did: the focus ids from the root down to the element
// focused before and after it (empty when nothing was focused).
struct WindowFocusEvent {
  std::vector<FocusId> previous_focus_path;
  std::vector<FocusId> current_focus_path;

  // The focus moved onto `id`.
  bool is_focus(FocusId id) const { return ends_at(current_focus_path, id) && !ends_at(previous_focus_path, id); }
  // The focus moved off `id`.
  bool is_blur(FocusId id) const { return ends_at(previous_focus_path, id) && !ends_at(current_focus_path, id); }

 private:
  static bool ends_at(const std::vector<FocusId>& path, FocusId id) { return !path.empty() && path.back() == id; }
};

}  // namespace zuda::focus
