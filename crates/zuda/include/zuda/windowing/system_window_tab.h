#pragma once

// SystemWindowTab: one tab of a native window tab group, as the platform
// reports it when a window opens (the application's record of the groups is
// app::SystemWindowTabController).

#include <chrono>

#include "xstd/shared_string.h"
#include "zuda/windowing/window_id.h"

namespace zuda::windowing {

struct SystemWindowTab {
  xstd::SharedString title;
  std::chrono::steady_clock::time_point read_at;
  WindowId id;
  AnyWindowHandle handle;

  friend bool operator==(const SystemWindowTab&, const SystemWindowTab&) = default;
};

}  // namespace zuda::windowing
