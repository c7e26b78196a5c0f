#pragma once

// Tab and Shift-Tab inside floating content (a select list, a menu, a
// dialog, a drawer): the focus moves among the tab stops of the content's
// panel only, wrapping around, and stays where it is when the panel has
// none. It never walks out to the window behind the content's backdrop,
// where keys would then reach controls the user cannot see.

#include "zuda/components/interactivity.h"
#include "zuda/focus/focus_id.h"

namespace headless::popper {

// Handles Tab and Shift-Tab on `panel`, whose element tracks `scope`.
void keep_tab_focus_inside(zuda::components::Interactivity& panel, zuda::focus::FocusId scope);

}  // namespace headless::popper
