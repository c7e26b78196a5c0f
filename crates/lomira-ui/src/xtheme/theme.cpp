/*
 * Builds a theme from its variant and the radix and quillet themes, both moved in.
 */
#include "lomira_ui/xtheme/theme.h"

#include <utility>

namespace lomira_ui::xtheme {

Theme::Theme(ThemeVariant variant, radix_themes::xtheme::Theme radix, quillet_ui::xtheme::Theme quillet)
    : quillet_(std::move(quillet)), radix_(std::move(radix)), theme_variant_(variant) {}

}  // namespace lomira_ui::xtheme
