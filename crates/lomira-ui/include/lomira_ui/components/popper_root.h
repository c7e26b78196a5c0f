#pragma once

// The kit's popper roots: every floating content of the application opens
// from a headless PopperRoot (headless/popper/popper_root.h) whose anchor
// the kind of content fixes:
//
//   select_root          a kit select list      against the trigger   (select.h)
//   dropdown_menu_root   a kit menu             against the trigger   (menu.h)
//   context_menu_root    a kit context menu     at a right press      (menu.h)
//   dialog_root          the kit dialog         centred in the window
//   drawer_root          the kit drawer         along a window edge
//
// The caller then gives the root its trigger and its content builder:
//
//   dialog_root("delete-prompt")
//       .set_popper_trigger(button_stateful("delete"))
//       .on_popper_content([](Window&, App& app) { return std::optional(dialog_content_entity(app)); })
//
// A trigger-anchored root opens above its trigger unless the caller names
// another corner (set_popper_anchor_corner): the trigger's top-left corner
// holds the content's bottom-left one, 5 px apart at the root rem size.

#include <string_view>

#include "headless/popper/popper_anchor.h"
#include "headless/popper/popper_root.h"
#include "xstd/shared_string.h"

namespace lomira_ui::components {

class DialogContent;  // the kit dialog
class DrawerContent;  // the kit drawer

// A root with the id `id` whose configured anchor is `anchor`.
template <headless::popper::PopperContentLike C>
headless::popper::PopperRoot<C> anchored_popper_root(std::string_view id, headless::popper::PopperAnchor anchor) {
  return headless::popper::PopperRoot<C>(xstd::SharedString(id)).set_popper_anchor(anchor);
}

// The content types default to the kit's dialog and drawer, declared here
// only, so a root can be named before (and without) their headers; the
// call site that opens one includes them.
template <typename C = DialogContent>
headless::popper::PopperRoot<C> dialog_root(std::string_view id) {
  return anchored_popper_root<C>(id, headless::popper::popper_anchor_center());
}
template <typename C = DrawerContent>
headless::popper::PopperRoot<C> drawer_root(std::string_view id) {
  return anchored_popper_root<C>(id, headless::popper::popper_anchor_drawer());
}

}  // namespace lomira_ui::components
