#pragma once

// Pieces that stand inside the kit's floating lists.
//
// render_top_section: the strip above a list's entries (the model picker's
// search field, the quick-prompt menu's header): a 1 px bottom border in the
// kit theme's border colour, no shrinking, and side padding of the kit
// theme's third space step. The caller sets the rest.
//
// render_empty_popper_content: what a list with no entries shows, a
// half-transparent 2 rem tabler "Inbox" icon centred in a box at least
// 12 rem wide and 8 rem high; `icon_style` refines the icon last.

#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/style/style.h"

namespace lomira_ui::components {

zuda::components::Div render_top_section(const zuda::app::App& app);

zuda::components::Div render_empty_popper_content(const zuda::style::StyleRefinement& icon_style);

}  // namespace lomira_ui::components
