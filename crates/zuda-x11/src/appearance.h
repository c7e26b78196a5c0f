#pragma once

// The desktop's light or dark appearance: the portal's color-scheme setting
// (org.freedesktop.appearance), 1 meaning dark and anything else light;
// light without a portal. The portal's thread hands each value to the main
// thread through a ColorSchemeMailbox; follow_appearance, on the main
// thread, keeps the session's appearance and runs the appearance callback of
// every window once for each change.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "zuda/future/future.h"
#include "zuda/future/waker.h"
#include "zuda/windowing/window_appearance.h"

namespace zuda_x11 {

class X11Session;

zuda::windowing::WindowAppearance appearance_of_color_scheme(std::uint32_t color_scheme);

// One value at a time from any thread to the one awaiting next(); a value
// not yet taken is replaced by a newer one.
class ColorSchemeMailbox {
 public:
  // Any thread.
  void put(std::uint32_t color_scheme);

  class Awaiter final : public zuda::future::ParkingAwaiter {
   public:
    explicit Awaiter(ColorSchemeMailbox& mailbox) : mailbox_(mailbox) {}
    bool poll(const zuda::future::Waker& waker) override;
    std::uint32_t await_resume() const noexcept { return value_; }

   private:
    ColorSchemeMailbox& mailbox_;
    std::uint32_t value_ = 0;
  };
  // The next value put.
  Awaiter next() { return Awaiter(*this); }

 private:
  std::mutex lock_;
  std::optional<std::uint32_t> value_;
  std::optional<zuda::future::Waker> waker_;
};

// Main thread, until its task is dropped.
zuda::future::Future<void> follow_appearance(std::shared_ptr<ColorSchemeMailbox> mailbox,
                                             std::weak_ptr<X11Session> session);

}  // namespace zuda_x11
