/*
 * Keeps the platform window together with what has to be remembered about it between calls: a
 * frame state behind a shared pointer, the display id and the last client inset. Bounds and the
 * fullscreen or maximized state are asked of the platform on each call.
 */
#include "zuda/window/native_window.h"

#include <utility>

#include "zuda/platform/platform_window.h"
#include "zuda/scene/scene.h"

namespace zuda::window {

// appearance_ is read through platform_window_, so that member must be declared, and thus
// initialised, before it.
NativeWindow::NativeWindow(windowing::AnyWindowHandle handle, std::unique_ptr<platform::PlatformWindow> platform_window)
    : platform_window_(std::move(platform_window)),
      frame_state_(std::make_shared<FrameState>()),
      handle_(handle),
      appearance_(platform_window_->appearance()) {
  frame_state_->active = platform_window_->is_active();
  read_display();
}

NativeWindow::~NativeWindow() = default;

void NativeWindow::present(const scene::Scene& scene) {
  platform_window_->draw(scene);
  frame_state_->needs_present = false;
}

void NativeWindow::read_display() {
  const auto display = platform_window_->display();
  display_id_ = display ? std::optional(display->id()) : std::nullopt;
}

windowing::WindowBounds NativeWindow::window_bounds() const {
  const geometry::Bounds<geometry::Pixels> bounds = platform_window_->bounds();
  if (platform_window_->is_fullscreen()) return windowing::WindowBounds::fullscreen(bounds);
  if (platform_window_->is_maximized()) return windowing::WindowBounds::maximized(bounds);
  return windowing::WindowBounds::windowed(bounds);
}

void NativeWindow::set_client_inset(geometry::Pixels inset) {
  // While client_inset_ is empty the call goes through, even for an inset of 0.
  if (client_inset_ && client_inset_->value == inset.value) return;
  client_inset_ = inset;
  platform_window_->set_client_inset(inset);
}

}  // namespace zuda::window
