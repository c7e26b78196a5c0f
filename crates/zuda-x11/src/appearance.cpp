/*
 * Passes the desktop's color scheme to a coroutine that applies it to the session and its windows.
 * A mailbox guarded by a lock holds at most one value and one waker: putting a value wakes the
 * waiting reader, and a newer value replaces one not yet taken, so the reader sees the latest
 * state rather than every step.
 */
#include "appearance.h"

#include <vector>

#include "x11_session.h"
#include "x11_window.h"

namespace zuda_x11 {

zuda::windowing::WindowAppearance appearance_of_color_scheme(std::uint32_t color_scheme) {
  // Only 1 means dark; every other value, 0 and 2 included, gives light.
  return color_scheme == 1 ? zuda::windowing::WindowAppearance::Dark : zuda::windowing::WindowAppearance::Light;
}

void ColorSchemeMailbox::put(std::uint32_t color_scheme) {
  std::optional<zuda::future::Waker> waker;  // woken after the lock
  {
    std::lock_guard guard(lock_);
    value_ = color_scheme;
    // Taking the waker out means each registration is woken at most once; the next poll that finds
    // no value registers again.
    waker = std::exchange(waker_, std::nullopt);
  }
  if (waker) waker->wake();
}

bool ColorSchemeMailbox::Awaiter::poll(const zuda::future::Waker& waker) {
  // Declared before the guard, so it is destroyed after the guard has unlocked.
  std::optional<zuda::future::Waker> replaced;  // released after the lock
  std::lock_guard guard(mailbox_.lock_);
  if (mailbox_.value_) {
    value_ = *std::exchange(mailbox_.value_, std::nullopt);
    return true;
  }
  replaced = zuda::future::keep_waker(mailbox_.waker_, waker);
  return false;
}

zuda::future::Future<void> follow_appearance(std::shared_ptr<ColorSchemeMailbox> mailbox,
                                             std::weak_ptr<X11Session> session) {
  for (;;) {
    const std::uint32_t color_scheme = co_await mailbox->next();
    // The session is held weakly while waiting, so this loop does not keep it alive; it ends at
    // the first value that arrives after the session is gone.
    const std::shared_ptr<X11Session> alive = session.lock();
    if (!alive) co_return;
    const zuda::windowing::WindowAppearance appearance = appearance_of_color_scheme(color_scheme);
    if (appearance == alive->appearance()) continue;
    alive->set_appearance(appearance);
    // A callback may open or close windows: each is looked up when its turn comes.
    std::vector<xcb_window_t> windows;
    for (const auto& [id, window] : alive->windows()) windows.push_back(id);
    for (const xcb_window_t id : windows) {
      // The ids were copied beforehand, so a window closed by an earlier callback is simply not
      // found and is skipped.
      if (X11Window* window = alive->window(id)) window->appearance_changed();
    }
  }
}

}  // namespace zuda_x11
