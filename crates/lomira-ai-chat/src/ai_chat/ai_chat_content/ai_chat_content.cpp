/*
 * Shows one of three sections over the whole content pane, as the current tab value says. All
 * three are built together at construction and held as entities, so switching tabs picks another
 * entity rather than building a new page. A notification from the tab entity is passed on to this
 * view, whose render reads the tab afresh and wraps the matching section.
 */
#include "lomira_ai_chat/ai_chat/ai_chat_content/ai_chat_content.h"

#include <utility>

#include "lomira_ai_chat/ai_chat/xconversation_input/xbutton.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/view.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::ai_chat_content {
namespace {

// Over the whole pane.
void cover_pane(zuda::style::StyleRefinement& style) {
  // Absolute with a zero inset on all four edges stretches the page to its wrapper, which `shown`
  // makes Relative for that purpose.
  style.position = zuda::style::Position::Absolute;
  style.inset = geometry::EdgesRefinement<geometry::Length>::all(geometry::px(0.0f));
}

// The page over the pane, its controls one tab group after the sidebar's.
template <typename Section>
zuda::element::AnyElement shown(const zuda::Entity<Section>& section, zuda::App& app) {
  // Written to the section's own style on every render; repeating it is harmless, since it sets
  // the same two values each time.
  section.update(app, [](Section& page, zuda::Context<Section>&) { cover_pane(page.style); });
  zuda::components::Div pane = zuda::components::div().size_full();
  pane.style().position = zuda::style::Position::Relative;
  pane.interactivity().tab_group = true;
  pane.interactivity().tab_index = xconversation_input::kContentTabGroup;
  return zuda::element::into_any_element(std::move(pane).child(zuda::element::AnyView(section)));
}

}  // namespace

AIChatContent AIChatContent::new_(zuda::Entity<xai_chat::AIChatWindowState> state,
                                  zuda::Entity<chat_app::AppState> app_state, zuda::window::Window& window,
                                  zuda::Context<AIChatContent>& cx) {
  zuda::App& app = cx.app();
  auto welcome = app.new_entity<welcome_section::WelcomeSection>([&](zuda::Context<welcome_section::WelcomeSection>& section) {
    return welcome_section::WelcomeSection::new_(state, app_state, window, section);
  });
  auto new_conversation = new_conversation_section::new_conversation_section_entity(state, app_state, app);
  auto conversation = conversation_section::conversation_section_entity(state, app_state, app);
  auto content_tab = state.read(app).content_tab;
  // Watches the tab entity, not the window state, so whoever changes the tab must notify that
  // entity. Must come before `content_tab` is moved from below.
  zuda::Subscription subscription = cx.on_notify_entity(content_tab, zuda::entity::propagate_notify_entity);
  return AIChatContent{
      .welcome_section = std::move(welcome),
      .new_conversation_section = std::move(new_conversation),
      .conversation_section = std::move(conversation),
      .content_tab = std::move(content_tab),
      .subscription = std::move(subscription),
  };
}

zuda::element::AnyElement AIChatContent::render(zuda::window::Window&, zuda::Context<AIChatContent>& cx) {
  zuda::App& app = cx.app();
  switch (content_tab.read(app).value) {
    case xai_chat::AIChatContentTab::Welcome:
      return shown(welcome_section, app);
    case xai_chat::AIChatContentTab::NewConversation:
      return shown(new_conversation_section, app);
    // Takes every value not named above, so a tab added later would show the conversation section
    // until it gets its own case.
    default:
      return shown(conversation_section, app);
  }
}

}  // namespace lomira_ai_chat::ai_chat::ai_chat_content
