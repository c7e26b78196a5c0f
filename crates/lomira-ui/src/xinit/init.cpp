/*
 * Hooks the kit's tooltip renderer into the given manager's app.
 */
#include "lomira_ui/xinit/init.h"

#include "lomira_ui/components/tooltip.h"
#include "zuda/app/app_manager.h"

namespace lomira_ui::xinit {

void init(zuda::app::AppManager& manager) { components::tooltip::xinit::init(manager.app()); }

}  // namespace lomira_ui::xinit
