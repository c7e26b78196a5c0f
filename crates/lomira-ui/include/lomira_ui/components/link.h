#pragma once

// Links and form labels in the kit's look, each reading the kit Theme
// global when it is called. Under the quillet skin they come back unstyled
// (an empty refinement; a link box keeps only its hover cursor).
//
//   link_text_style   the radix link text of a colour role (0 accent, 1
//                     second colour, 2 gray, 3 blue, 4 ruby, 5 yellow, 6
//                     green): a11 of the role's scale, underlined 1 px. No
//                     role is the accent, not the gray a fresh link state
//                     defaults to.
//   link              a box with the accent link text that shows the
//                     pointing hand while hovered; the caller adds the text
//                     and the click.
//   link_color_variant   the same in a given role.
//   form_label_style  the radix form label: bottom padding of space step 2,
//                     16 px text on a 24 px line, medium weight, gray 12.

#include <cstdint>
#include <optional>

#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/style/style.h"
#include "zuda/style/text_style.h"

namespace lomira_ui::components {

zuda::style::TextStyleRefinement link_text_style(std::optional<std::uint8_t> role, zuda::app::App& app);
zuda::components::Div link(zuda::app::App& app);
zuda::components::Div link_color_variant(std::uint8_t role, zuda::app::App& app);

zuda::style::StyleRefinement form_label_style(const zuda::app::App& app);

}  // namespace lomira_ui::components
