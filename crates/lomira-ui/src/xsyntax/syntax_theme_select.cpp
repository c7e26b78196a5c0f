/*
 * Draws a select whose trigger shows the syntax theme set for one theme mode and whose popup lists
 * the themes on offer. Both read the shared SyntaxThemeState: render takes the current name and
 * its position, and the popup callback builds the rows. A pick goes back into the same state under
 * the select's mode and notifies its observers. Rows are tied to themes by name, so position_of
 * serves both the marking of the current row and the pick.
 */
#include "lomira_ui/xsyntax/syntax_theme_select.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "headless/button/button_state.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace lomira_ui::xsyntax {
namespace {

using xsystem::xtheme::ThemeMode;

constexpr std::string_view kItemTarget = "lomira_ui::xsyntax::syntax_theme_select::select_item";

// The position of the first theme on offer named `name`.
std::optional<std::size_t> position_of(const SyntaxThemeState& state, std::string_view name) {
  const auto themes = state.syntax_themes();
  const auto found = std::ranges::find_if(themes, [&](const syntax::SyntaxTheme& theme) { return theme.name == name; });
  // No match gives no position: theme_list then marks no row, and select_item leaves the state
  // alone.
  if (found == themes.end()) return std::nullopt;
  return static_cast<std::size_t>(found - themes.begin());
}

zuda::Entity<components::SelectContent<components::SelectItem>> theme_list(
    zuda::Entity<SyntaxThemeState> state, ThemeMode theme_mode, std::optional<std::size_t> selected_ix,
    zuda::App& app) {
  // The names are copied out first, so nothing still refers into the state when app is handed on
  // to create and update the list.
  std::vector<xstd::SharedString> names;
  for (const syntax::SyntaxTheme& theme : state.read(app).syntax_themes()) names.push_back(theme.name);
  auto list = components::select_content_entity<components::SelectItem>(app);
  list.update(app, [&](components::SelectContent<components::SelectItem>& content, auto&) {
    {
      // The inner block ends this mutable borrow before the rows are added, so that
      // add_select_item_ is free to borrow the same state.
      auto list_state = content.state()->borrow_mut();
      list_state->selected_ix = selected_ix;
      list_state->variant = headless::select::SelectVariant{2};
      list_state->color_variant = 0;
    }
    for (xstd::SharedString& name : names) content.add_select_item_(select_item(theme_mode, std::move(name), state));
  });
  return list;
}

}  // namespace

zuda::element::AnyElement SyntaxThemeSelect::render(zuda::window::Window&, zuda::Context<SyntaxThemeSelect>& cx) {
  const SyntaxThemeState& state = state_.read(cx);
  const xstd::SharedString current = state.syntax_theme_from_theme_mode(theme_mode_).name;
  // The position is taken now and captured by value, so the popup marks the theme that was current
  // at this render. It counts from the same syntax_themes() order in which theme_list adds its
  // rows.
  const std::optional<std::size_t> selected_ix = position_of(state, current);
  components::SelectTrigger trigger = components::select_trigger_stateful(xstd::SharedString("Trigger"))
                                          .set_button_variant(headless::button::ButtonVariant::Tinted)
                                          .set_color_variant(0)
                                          .child(current);
  return zuda::element::into_any_element(
      components::select_root("SyntaxThemeSelect")
          .set_popper_trigger(std::move(trigger))
          .on_popper_content([state = state_, theme_mode = theme_mode_, selected_ix](zuda::window::Window&,
                                                                                     zuda::App& app) {
            return std::optional(theme_list(state, theme_mode, selected_ix, app));
          }));
}

zuda::Entity<SyntaxThemeSelect> syntax_theme_select_entity(ThemeMode theme_mode, zuda::Entity<SyntaxThemeState> state,
                                                           zuda::App& app) {
  // The initializer captures by reference and moves from state, so it has to run before this
  // function returns.
  return app.new_entity<SyntaxThemeSelect>(
      [&](zuda::Context<SyntaxThemeSelect>&) { return SyntaxThemeSelect(std::move(state), theme_mode); });
}

components::SelectItem select_item(ThemeMode theme_mode, xstd::SharedString name, zuda::Entity<SyntaxThemeState> state) {
  return components::select_item_stateful(name)
      .on_children([name](zuda::window::Window&, zuda::App&) {
        std::vector<zuda::element::AnyElement> children;
        children.push_back(zuda::element::into_any_element(name));
        return children;
      })
      .on_perform([theme_mode, name, state = std::move(state)](zuda::window::Window&, zuda::App& app) {
        state.update(app, [&](SyntaxThemeState& themes, zuda::Context<SyntaxThemeState>& cx) {
          // The name is looked up again at the time of the pick, since the themes may have changed
          // after the row was built. A name no longer on offer ends the pick without a
          // notification; of two themes with one name, the first is taken.
          const std::optional<std::size_t> ix = position_of(themes, name);
          if (!ix) return;
          XLOG_DEBUG_T(kItemTarget, "theme_mode={}, syntax_theme.name={}", theme_mode, name);
          // A copy, so the theme stays in the list for later picks and the setter is not handed a
          // reference into the object it changes.
          syntax::SyntaxTheme chosen = themes.syntax_themes()[*ix];
          themes.set_syntax_theme_from_theme_mode_(theme_mode, std::move(chosen));
          cx.notify();
        });
      });
}

}  // namespace lomira_ui::xsyntax
