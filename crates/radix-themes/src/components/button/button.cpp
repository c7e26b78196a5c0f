/*
 * Turns a button's stored state into a headless button dressed in the theme's look. Rendering
 * takes the state, has button_styles derive the refinements from it and the application's Theme
 * global, and hands both to the headless component.
 */
#include "radix_themes/components/button/button.h"

#include <utility>

#include "radix_themes/components/button/xstyle.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/clipboard/clipboard_item.h"

namespace radix_themes::components::button {

headless::button::Button Button::render(zuda::window::Window&, zuda::app::App& app) {
  headless::button::ButtonState state = take_state();
  // The styles have to be computed here, while the state is still whole: the next statement moves
  // it into the headless button.
  ButtonStyles styles = button_styles(state, app.global<xtheme::Theme>());
  return headless::button::button_from_state(std::move(state))
      .set_style(std::move(styles.base))
      .set_disabled_style(std::move(styles.disabled))
      .set_disabled_focused_style(std::move(styles.disabled_focused))
      .set_hovered_style(std::move(styles.hovered))
      .set_active_style(std::move(styles.active))
      .set_focused_style(std::move(styles.focused))
      .set_selected_style(std::move(styles.selected));
}

Button button_stateful(zuda::element::ElementId name) {
  headless::button::ButtonState state;
  state.interactivity.element_id = std::move(name);
  return Button(std::move(state));
}

// Click handler; it is const, so the text stays in place for later clicks.
void CopyToClipboard::operator()(const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::app::App& app) const {
  app.write_to_clipboard(zuda::clipboard::ClipboardItem::new_string(text_));
}

}  // namespace radix_themes::components::button
