// What the radix skins cost per element on every render: the seven slots
// of a button, and the six styles of a text input (which also write the
// selection colour into the input's shared selection).

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "headless/button/button_state.h"
#include "headless/text_input/text_input_state.h"
#include "radix_themes/components/button/xstyle.h"
#include "radix_themes/components/text_field/xstyle.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"

namespace radix_themes::components {
namespace {

void BM_ButtonSevenSlotsPerElement(benchmark::State& state) {
  const xtheme::Theme theme;
  std::array<headless::button::ButtonState, 9> buttons;
  for (std::size_t variant = 0; variant < buttons.size(); ++variant) {
    buttons[variant].button_variant = static_cast<headless::button::ButtonVariant>(variant);
    buttons[variant].color_variant = static_cast<std::uint8_t>(variant % 7);
  }
  std::size_t ix = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(button::button_styles(buttons[ix], theme));
    ix = (ix + 1) % buttons.size();
  }
}
BENCHMARK(BM_ButtonSevenSlotsPerElement);

void BM_TextInputSixStylesPerElement(benchmark::State& state) {
  const xtheme::Theme theme;
  zuda::testing::PointerScenario scenario([](zuda::window::Window&, zuda::App&) { return zuda::components::div(); });
  const headless::text_input::SharedTextInputState input = scenario.update(
      [](zuda::window::Window& window, zuda::App& app) { return headless::text_input::new_text_input_state(window, app); });
  std::uint8_t variant = 0;
  for (auto _ : state) {
    input->borrow_mut()->variant = variant;
    benchmark::DoNotOptimize(text_field::text_input_styles(text_field::InputShape::Field, input, theme));
    variant = static_cast<std::uint8_t>((variant + 1) % 4);
  }
}
BENCHMARK(BM_TextInputSixStylesPerElement);

}  // namespace
}  // namespace radix_themes::components
