/*
 * Shared pieces for the buttons of the conversation input: a bare round button, the decorations
 * that add a tab stop or a tooltip, the thread settings trigger, and the reasoning button with the
 * cycle of its effort.
 */
#include "lomira_ai_chat/ai_chat/xconversation_input/xbutton.h"

#include <utility>

#include "ai_icons/icon_element.h"
#include "headless/tooltip/tooltip.h"
#include "lomira_ai_chat/xai_chat/provider_model.h"
#include "tabler_icons/icon_element.h"
#include "xsystem/xtheme/radius.h"
#include "zuda/element/any_view.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::xconversation_input {

using ai::api::ReasoningEffort;
using lomira_ui::components::Button;

void as_tab_stop(zuda::components::Interactivity& interactivity, std::int64_t tab_index) {
  interactivity.focusable = true;
  interactivity.tab_stop = true;
  interactivity.tab_index = tab_index;
}

Button xbutton(std::string_view id) {
  Button button = lomira_ui::components::button_stateful(xstd::SharedString(id));
  headless::button::ButtonState& state = button.state_mut();
  state.radius = xsystem::xtheme::Radius::full();
  state.button_variant = headless::button::ButtonVariant::Bare;
  state.color_variant = 0;
  return button;
}

Button with_text_tooltip(Button button, xstd::SharedString text) {
  // The callback can run more than once, so it copies `text` into each new tooltip and keeps its
  // own.
  return std::move(button).tooltip([text = std::move(text)](zuda::window::Window&, zuda::App& app) {
    return zuda::element::AnyView(headless::tooltip::text_tooltip_entity(text, app));
  });
}

Button edit_thread_trigger() {
  Button button = xbutton("EditThread").child(tabler_icons::Icon::MessageCog).on_style([](zuda::style::StyleRefinement& style) {
    style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(geometry::px(9999.0f));
  });
  as_tab_stop(button.interactivity());
  return with_text_tooltip(std::move(button), xstd::SharedString::from_static("Thread settings"));
}

// The cycle is none, Low, Medium, High and back to none, where nullopt stands for none. The switch
// has no default, so a compiler can warn about a new enumerator that is not handled; the return
// after it covers values outside the enum.
std::optional<ReasoningEffort> next_reasoning_effort(std::optional<ReasoningEffort> effort) {
  if (!effort) return ReasoningEffort::Low;
  switch (*effort) {
    case ReasoningEffort::Low:
      return ReasoningEffort::Medium;
    case ReasoningEffort::Medium:
      return ReasoningEffort::High;
    case ReasoningEffort::High:
      return std::nullopt;
  }
  return std::nullopt;
}

Button xreasoning_button(const std::optional<xstd::SharedString>& provider_id,
                         const std::optional<xstd::SharedString>& model_id, std::optional<ReasoningEffort> effort,
                         const zuda::Entity<chat_app::AppState>& app_state, const zuda::App& app) {
  const ai::provider::ProviderModel* found =
      xai_chat::provider_model_from_app_state_entity(provider_id, model_id, app_state, app);
  // A provider or model that is not found gives null and counts as unsupported. That disables the
  // button, while its icon and tooltip are still chosen from the effort.
  const bool supported = found != nullptr && found->model().is_reasoning_supported();
  Button button = xbutton("Reasoning").child(ai::api::reasoning_effort_support_icon(supported, effort));
  button.state_mut().disabled = !supported;
  return with_text_tooltip(std::move(button), ai::api::reasoning_effort_support_text(supported, effort));
}

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
