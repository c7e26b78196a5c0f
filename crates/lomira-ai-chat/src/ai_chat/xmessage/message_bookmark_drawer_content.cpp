/*
 * Builds the drawer that lists a window's bookmarked messages, each as a card with its Markdown
 * and with actions to copy it or delete the bookmark. The public function creates the drawer
 * entity and registers a callback for its body. That callback reads the theme and the bookmark
 * list whenever it runs, so the cards follow the current state. Deleting goes through xai_chat
 * with the window state, and nothing here takes a card away by itself.
 */
#include "lomira_ai_chat/ai_chat/xmessage/message_bookmark_drawer_content.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "ai_chat/styled_box.h"
#include "button_roles.h"
#include "lomira_ai_chat/ai_chat/messages_section/actions_section/actions_section.h"
#include "lomira_ai_chat/xai_chat/content/content_md.h"
#include "lomira_ai_chat/xai_chat/message_operations.h"
#include "lomira_ui/components/close_buttons.h"
#include "lomira_ui/xtheme/theme.h"
#include "tabler_icons/icon.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/mouse/click_event.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::xmessage {

namespace {

using lomira_ui::components::Button;
using lomira_ui::components::DrawerContent;
using zuda::App;
using zuda::components::Div;
using zuda::window::Window;
using WindowState = zuda::Entity<xai_chat::AIChatWindowState>;

void set_gap(zuda::style::StyleRefinement& style, geometry::DefiniteLength gap) { style.gap.width = style.gap.height = gap; }

// The click callback holds the two ids and a copy of the state handle but no reference to the
// message, so it does not depend on the message still being there when the click comes.
Button delete_bookmark_button(std::int64_t thread_id, std::int64_t message_id, const WindowState& state) {
  Button button = messages_section::actions_section::xbutton(zuda::element::ElementId("DeleteBookmarkedMessage"),
                                                              tabler_icons::Icon::Trash)
                      .set_color_variant(kDanger)
                      .on_click([thread_id, message_id, state](const zuda::mouse::ClickEvent&, Window&, App& app) {
                        xai_chat::delete_bookmarked_message(thread_id, message_id, state, app);
                      });
  return messages_section::actions_section::with_tooltip(std::move(button), "Delete bookmark");
}

Div card_actions(std::int64_t thread_id, std::int64_t message_id, std::optional<xstd::SharedString> text,
                 const WindowState& state, const lomira_ui::xtheme::Theme& theme) {
  Div row = zuda::components::div();
  row.style().display = xlayout::Display::Flex;
  row.style().flex_direction = xlayout::FlexDirection::Row;
  set_gap(row.style(), geometry::DefiniteLength(geometry::AbsoluteLength(theme.space_scale()[1])));
  // The flag and the callback's result come from the same optional, so they cannot disagree about
  // whether there is text to copy.
  return std::move(row)
      .child(messages_section::actions_section::copy_message_button(
          text.has_value(), [text](const App&) { return text; }))
      .child(delete_bookmark_button(thread_id, message_id, state));
}

// The message's Markdown as written, clamped to three lines, over its
// actions.
Div bookmark_card(const xmodels::Message& message, const WindowState& state, const lomira_ui::xtheme::Theme& theme) {
  // Stays nullopt for a message without content; the card then shows only its row of actions.
  std::optional<xstd::SharedString> text;
  if (message.content) text = xai_chat::content::content_md(message.role, *message.content);

  // One spacing step serves as the gap between text and actions and as the corner radius, so both
  // follow the theme's scale together.
  const geometry::Pixels step = theme.space_scale()[0];
  Div card = zuda::components::div().border_1().line_clamp(3).text_ellipsis();
  // The delete button inside has the same id in each card, so the message's id on the card is what
  // tells the cards apart.
  card.interactivity().element_id = zuda::element::ElementId(static_cast<std::size_t>(message.id));
  zuda::style::StyleRefinement& style = card.style();
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Column;
  style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(geometry::rems(0.75f));
  set_gap(style, geometry::DefiniteLength(geometry::AbsoluteLength(step)));
  style.border_color = theme.border_color();
  style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(step);
  // Copied here and moved only in the return below, because the copy action needs the same text.
  if (text) card = std::move(card).child(*text);
  return std::move(card).child(card_actions(message.thread_id, message.id, std::move(text), state, theme));
}

}  // namespace

zuda::Entity<DrawerContent> message_bookmark_drawer_content_entity(const WindowState& chat_window_state, App& app) {
  zuda::Entity<DrawerContent> drawer = lomira_ui::components::drawer_content_entity(app);
  drawer.update(app, [&](DrawerContent& content, auto&) {
    content.on_style_([](zuda::style::StyleRefinement& style) {
      style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(geometry::rems(1.5f));
    });
    // The body holds its drawer weakly: the drawer's state keeps the body.
    content.on_child_([weak = drawer.downgrade(), chat_window_state](Window&, App& app) {
      // A reference into the app's globals, used within this call and not captured, so a new theme
      // is picked up the next time the body is built.
      const lomira_ui::xtheme::Theme& theme = app.global<lomira_ui::xtheme::Theme>();
      Div title = styled_box(lomira_ui::components::drawer_title_style(app));
      title.style().display = xlayout::Display::Flex;
      title.style().justify_content = xlayout::AlignContent::SpaceBetween;
      title = std::move(title)
                  .child(xstd::SharedString::from_static("Bookmarked messages"))
                  .child(lomira_ui::components::x_button(weak));

      Div body = styled_box(lomira_ui::components::drawer_p_style(app));
      body.style().display = xlayout::Display::Flex;
      body.style().flex_direction = xlayout::FlexDirection::Column;
      set_gap(body.style(), geometry::DefiniteLength(geometry::rems(1.0f)));
      // Read at each run and not captured at creation, so a bookmark added or deleted meanwhile is
      // taken into account. With no bookmarks the loop adds nothing and the drawer shows its title
      // alone.
      for (const auto& message : chat_window_state.read(app).bookmarked_message_vec_entity.entities(app)) {
        // child() is called on an expiring box, so the box is moved in and the result assigned
        // back before the next round.
        body = std::move(body).child(bookmark_card(message.read(app), chat_window_state, theme));
      }
      return zuda::components::div().child(std::move(title)).child(std::move(body));
    });
  });
  return drawer;
}

}  // namespace lomira_ai_chat::ai_chat::xmessage
