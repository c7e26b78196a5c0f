/*
 * Answers which skin draws by reading the kit theme global afresh on each call, and lets
 * components without a quillet look insist on radix.
 */
#include "lomira_ui/components/kit_look.h"

#include "lomira_ui/xtheme/theme.h"
#include "xlog/fatal.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ui::components {

bool draws_with_quillet(const zuda::app::App& app) {
  return app.global<xtheme::Theme>().theme_variant() == xtheme::ThemeVariant::Quillet;
}

void require_radix_skin(const zuda::app::App& app, std::string_view message) {
  if (draws_with_quillet(app)) xlog::fatal(message);
}

}  // namespace lomira_ui::components
