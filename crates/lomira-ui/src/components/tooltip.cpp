/*
 * Supplies the element that tooltips are drawn with, by registering a render function in the
 * app-wide TooltipElements. The function insists on the Radix look and then delegates to its
 * renderer.
 */
#include "lomira_ui/components/tooltip.h"

#include "headless/tooltip/tooltip.h"
#include "lomira_ui/components/kit_look.h"
#include "radix_themes/components/tooltip/xrender.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ui::components::tooltip {

zuda::components::Div render_tooltip_element(zuda::window::Window& window, zuda::app::App& app) {
  require_radix_skin(app);
  return radix_themes::components::tooltip::render_tooltip_element(window, app);
}

void xinit::init(zuda::app::App& app) {
  // A plain function pointer is enough, as the renderer keeps no state.
  app.global_mut<headless::tooltip::TooltipElements>().on_tooltip_element_(&render_tooltip_element);
}

}  // namespace lomira_ui::components::tooltip
