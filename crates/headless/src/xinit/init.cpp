/*
 * Runs the start-up of the components on one App in a single call, then stores two globals on it:
 * a TooltipElements that draws through tooltip::render_tooltip_element, and a PopperElements left
 * at its defaults.
 */
#include "headless/xinit/init.h"

#include "headless/dialog/dialog_content.h"
#include "headless/drawer/drawer_content.h"
#include "headless/menu/menu_content.h"
#include "headless/popper/popper_backdrop.h"
#include "headless/rich_text/rich_text_actions.h"
#include "headless/select/select_content.h"
#include "headless/text_input/text_input_actions.h"
#include "headless/tooltip/tooltip.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/focus_tab.h"

namespace headless::xinit {

void init(zuda::app::App& app) {
  zuda::components::focus_tab::init_focus_tab(app);
  text_input::init(app);
  rich_text::init(app);
  dialog::init(app);
  drawer::init(app);
  select::init(app);
  menu::init(app);
  tooltip::TooltipElements tooltip_elements;
  tooltip_elements.on_tooltip_element_(tooltip::render_tooltip_element);
  // The callback has to be set before this line, as the local is given up to the App here.
  app.set_global(std::move(tooltip_elements));
  app.set_global(popper::PopperElements());
}

}  // namespace headless::xinit
