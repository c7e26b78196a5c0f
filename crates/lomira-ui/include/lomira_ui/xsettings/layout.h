#pragma once

// The boxes every settings page is laid out with, so all pages share one
// look. Spacing steps sN are the kit theme's space scale (the active
// skin's), colours its gray scale:
//
//   settings_content()                 the page pane: a column filling the
//                                      height, with a medium shadow
//     section(theme)                   a page's list: s4 / s6 padding, s5
//                                      gaps, never narrower than 450 px
//       subsection(theme)              a column with s2 gaps
//         subsection_name()            the heading, weight 600
//         subsection_description(theme)
//                                      a framed block spanning the column
//           subsection_description_text()
//                                      0.875 rem text

#include "lomira_ui/xtheme/theme.h"
#include "zuda/components/div.h"

namespace lomira_ui::xsettings {

zuda::components::Div settings_content();
zuda::components::Div section(const xtheme::Theme& theme);
zuda::components::Div subsection(const xtheme::Theme& theme);
zuda::components::Div subsection_name();
zuda::components::Div subsection_description(const xtheme::Theme& theme);
zuda::components::Div subsection_description_text();

}  // namespace lomira_ui::xsettings
