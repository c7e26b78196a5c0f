#pragma once

// DeferredSteps: native steps a platform window takes on a later turn of the
// main loop instead of inside the caller.
//
// Some window-system calls make the system call the window back at once
// (resizing reports a resize, activating reports the focus change, a prompt
// or an input-method query asks the text input), and those callbacks enter
// the application, which the caller's update still holds. So resize, prompt,
// activate, zoom, toggle_fullscreen, update_ime_position,
// show_character_palette, titlebar_double_click and set_origin record their
// step here and return; the caller never waits for the effect.
//
// Rules: a step runs on the main loop after the update that issued it has
// ended, steps run in the order they were issued, and a step still queued when
// its DeferredSteps (the window) goes never runs; what it captured is released
// then. Main thread only.

#include <functional>
#include <memory>

#include "xlog/location.h"
#include "zuda/executor/foreground_executor.h"

namespace zuda::platform {

class DeferredSteps {
 public:
  explicit DeferredSteps(executor::ForegroundExecutor executor);
  ~DeferredSteps();
  DeferredSteps(const DeferredSteps&) = delete;
  DeferredSteps& operator=(const DeferredSteps&) = delete;

  // Runs `step` on a later turn of the main loop, unless this object is gone by then.
  void defer(std::move_only_function<void()> step, xlog::Location caller = xlog::Location::current());

 private:
  struct Owner {};

  executor::ForegroundExecutor executor_;
  std::shared_ptr<Owner> owner_ = std::make_shared<Owner>();
};

}  // namespace zuda::platform
