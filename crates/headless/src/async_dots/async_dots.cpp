#include "headless/async_dots/async_dots.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "xstd/shared_string.h"
#include "zuda/animation/animable_element.h"
#include "zuda/animation/animation.h"
#include "zuda/components/div.h"
#include "zuda/element/element_id.h"

namespace headless::async_dots {

namespace {
constexpr std::uint64_t kTurnMillis = 1200;
}  // namespace

std::size_t async_dots_frame(float p) {
  const float scaled = std::floor(10.0f * p);
  // Saturating: NaN and negatives are 0; anything past the range is its top.
  std::uint64_t index = 0;
  if (scaled >= 18446744073709551615.0f) {
    index = UINT64_MAX;
  } else if (scaled > 0.0f) {
    index = static_cast<std::uint64_t>(scaled);
  }
  return static_cast<std::size_t>(index % kAsyncDotsFrames.size());
}

zuda::element::AnyElement AsyncDots::render(zuda::window::Window&, zuda::app::App&) && {
  zuda::components::Div box = zuda::components::div();
  box.refine_style_(style);
  return zuda::element::into_any_element(
      zuda::animation::AnimableElement<zuda::components::Div>(
          std::move(box), zuda::element::ElementId(xstd::SharedString("AsyncTextDots")),
          zuda::animation::Animation().set_duration_millis(kTurnMillis).repeat())
          // A pattern shows for a tenth of a turn: the reply's message draws
          // again when the next is due, not at every frame.
          .steps(static_cast<std::uint32_t>(kAsyncDotsFrames.size()))
          .on_animate([](zuda::components::Div box, zuda::window::Window&, zuda::app::App&, float p) {
            return std::move(box).child(xstd::SharedString(kAsyncDotsFrames[async_dots_frame(p)]));
          }));
}

}  // namespace headless::async_dots
