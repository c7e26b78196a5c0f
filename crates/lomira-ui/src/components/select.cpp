/*
 * Draws a select's trigger and items in one of two looks over a shared headless state. Each render
 * asks draws_with_quillet which look applies, takes the state gathered by the builder calls and
 * hands it to the matching skin function. The stateful constructors only fill in the
 * interactivity, so the look is not settled until render.
 */
#include "lomira_ui/components/select.h"

#include <utility>

#include "headless/popper/popper_anchor.h"
#include "lomira_ui/components/kit_look.h"
#include "lomira_ui/components/popper_root.h"
#include "quillet_ui/components/select/select_item.h"
#include "quillet_ui/components/select/select_trigger.h"
#include "radix_themes/components/select/select_item.h"
#include "radix_themes/components/select/select_trigger.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ui::components {

zuda::element::AnyElement SelectTrigger::render(zuda::window::Window&, zuda::app::App& app) {
  const bool quillet = draws_with_quillet(app);
  // The state is taken out and moved into the skin's element, and nothing here puts it back, so
  // treat render as a one-time call.
  headless::select::SelectTriggerState state = state_.take();
  if (quillet) {
    return zuda::element::into_any_element(quillet_ui::components::select::select_trigger_from_state(std::move(state)));
  }
  return zuda::element::into_any_element(radix_themes::components::select::select_trigger_from_state(std::move(state)));
}

SelectTrigger select_trigger_stateful(zuda::element::ElementId id) {
  SelectTrigger trigger;
  trigger.interactivity().element_id = std::move(id);
  // The trigger takes focus and is a tab stop, so the keyboard can reach it; select_item_stateful
  // sets only an id.
  trigger.interactivity().focusable = true;
  trigger.interactivity().tab_stop = true;
  return trigger;
}

zuda::element::AnyElement SelectItem::render(zuda::window::Window&, zuda::app::App& app) {
  const bool quillet = draws_with_quillet(app);
  headless::select::SelectItemState state = state_.take();
  if (quillet) {
    return zuda::element::into_any_element(quillet_ui::components::select::select_item_from_state(std::move(state)));
  }
  return zuda::element::into_any_element(radix_themes::components::select::select_item_from_state(std::move(state)));
}

SelectItem select_item_stateful(zuda::element::ElementId id) {
  SelectItem item;
  item.interactivity().element_id = std::move(id);
  return item;
}

// The popup is anchored to the trigger, whichever look draws it.
headless::popper::PopperRoot<SelectContent<SelectItem>> select_root(std::string_view id) {
  return anchored_popper_root<SelectContent<SelectItem>>(id, headless::popper::popper_anchor_trigger());
}

}  // namespace lomira_ui::components
