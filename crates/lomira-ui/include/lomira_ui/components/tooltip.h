#pragma once

// The kit's tooltip chrome: the box every behaviour-only tooltip draws its
// children in (headless/tooltip/tooltip.h). tooltip::xinit::init installs
// it into the TooltipElements global, replacing the behaviour-only chrome;
// from then on every tooltip drawn reads the kit Theme global and takes the
// radix chrome (gray 12 behind gray 1 text, the radix theme's corners), or
// stops the program with "not yet implemented" under the quillet skin.
// Tooltips with text come from headless::tooltip::text_tooltip_entity.

#include "zuda/Forward.h"
#include "zuda/components/div.h"

namespace lomira_ui::components::tooltip {

zuda::components::Div render_tooltip_element(zuda::window::Window& window, zuda::app::App& app);

namespace xinit {
// Installs render_tooltip_element; the TooltipElements global must exist
// (headless::xinit::init makes it).
void init(zuda::app::App& app);
}  // namespace xinit

}  // namespace lomira_ui::components::tooltip
