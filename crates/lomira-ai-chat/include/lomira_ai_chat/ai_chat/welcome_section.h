#pragma once

// WelcomeSection: the page the chat window opens on. A heading "Welcome to
// Lomira AI Chat" whose underline rises to the text once, the first time
// the page is drawn (its bottom padding goes from 20 to 0 px over 250 ms;
// later renders show it at rest), above two cards side by side:
//
//   "Getting Started"  "Start Conversation" shows the new-conversation page
//                      (notified even when already chosen, so the input is
//                      emptied); "Open Settings" opens the settings window
//   "Resources"        links to the project's site, blog and documentation
//
// Created once by the content pane; it keeps no state but the entities it
// draws. Main thread only.

#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ui/rich_text/rich_text.h"
#include "zuda/animation/animator.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"

namespace lomira_ai_chat::ai_chat::welcome_section {

// The project's addresses the "Resources" card links to.
inline constexpr std::string_view kResourcesMarkdown =
    "[lomira.app](https://lomira.app)\n\n[View Blog](https://lomira.app/blog)\n\n[View Docs](https://lomira.app/docs)";

enum class WelcomeTextAnimatorStep : std::uint8_t {
  Underlined,  // 20 px below the text, at once
  Rising,      // to 0 px over 250 ms, linear
};

}  // namespace lomira_ai_chat::ai_chat::welcome_section

template <>
struct fmt::formatter<lomira_ai_chat::ai_chat::welcome_section::WelcomeTextAnimatorStep>
    : fmt::formatter<std::string_view> {
  auto format(lomira_ai_chat::ai_chat::welcome_section::WelcomeTextAnimatorStep step, fmt::format_context& ctx) const {
    using Step = lomira_ai_chat::ai_chat::welcome_section::WelcomeTextAnimatorStep;
    return fmt::formatter<std::string_view>::format(step == Step::Underlined ? "Underlined" : "Rising", ctx);
  }
};

namespace lomira_ai_chat::ai_chat::welcome_section {

using WelcomeTextAnimator = zuda::animation::Animator<WelcomeTextAnimatorStep, zuda::components::Div>;

struct WelcomeSection {
  static constexpr std::string_view type_name = "lomira_ai_chat::ai_chat::welcome_section::WelcomeSection";

  // Merged last into the page's root; the content pane sets it each frame.
  zuda::style::StyleRefinement style;
  zuda::Entity<lomira_ui::rich_text::RichText> resources_rich_text;
  zuda::Entity<WelcomeTextAnimator> welcome_text_animator;
  zuda::Entity<xai_chat::AIChatWindowState> ai_chat_window_state;
  zuda::Entity<chat_app::AppState> app_state;

  static WelcomeSection new_(zuda::Entity<xai_chat::AIChatWindowState> state, zuda::Entity<chat_app::AppState> app_state,
                             zuda::window::Window& window, zuda::Context<WelcomeSection>& cx);

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<WelcomeSection>& cx);
};

zuda::Entity<WelcomeTextAnimator> welcome_text_animator_entity(zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::welcome_section
