/*
 * Lets the user edit a message's text in a drawer. Building the drawer copies the text parts into
 * one text area apiece, paired with the part's position in the content. The body draws those areas
 * with labels, and Save reads them back and passes the position and text pairs to
 * save_message_texts. The areas hold the edits, so typing does not touch the message before Save
 * is pressed. A successful save then dismisses the drawer.
 */
#include "lomira_ai_chat/ai_chat/messages_section/actions_section/edit_message.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ai_chat/styled_box.h"
#include "ai/api/content.h"
#include "button_roles.h"
#include "lomira_ai_chat/xai_chat/message_operations.h"
#include "lomira_ui/components/close_buttons.h"
#include "lomira_ui/components/link.h"
#include "lomira_ui/components/popper_root.h"
#include "lomira_ui/components/text_input.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/into_element.h"
#include "zuda/event/dismiss.h"
#include "zuda/mouse/click_event.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::messages_section::actions_section {

namespace {

using lomira_ui::components::DrawerContent;
using lomira_ui::components::TextArea;
using zuda::App;
using zuda::components::Div;
using zuda::window::Window;
using WindowState = zuda::Entity<xai_chat::AIChatWindowState>;

constexpr std::size_t kAreaRows = 15;
constexpr std::uint8_t kLargestDrawer = 4;

// One text part being edited: its position in the content and its area.
struct EditedPart {
  // Counted over all content parts, not just the text ones, so that saving can tell which part a
  // text belongs to. For the parts text, image, text the two entries carry 0 and 2.
  std::size_t index;
  zuda::Entity<TextArea> area;
};
using EditedParts = std::shared_ptr<const std::vector<EditedPart>>;

// The message's text parts, in content order.
std::vector<std::pair<std::size_t, xstd::SharedString>> text_parts(const std::optional<ai::api::Content>& content) {
  std::vector<std::pair<std::size_t, xstd::SharedString>> texts;
  if (!content) return texts;
  // Content that is a single string is treated as part 0, so that callers handle both forms alike.
  if (const auto* text = std::get_if<xstd::SharedString>(&content->form())) {
    texts.emplace_back(0, *text);
    return texts;
  }
  // std::get throws if the variant holds another type, so a further form of Content would need a
  // branch of its own before this line.
  const auto& parts = std::get<ai::api::Content::Parts>(content->form());
  for (std::size_t index = 0; index < parts.size(); ++index) {
    if (const auto* text = std::get_if<ai::api::Text>(&parts[index])) texts.emplace_back(index, text->text);
  }
  return texts;
}

Div flex_row_end(App& app) {
  const geometry::Pixels gap = app.global<lomira_ui::xtheme::Theme>().space_scale()[1];
  Div row = zuda::components::div();
  zuda::style::StyleRefinement& style = row.style();
  style.display = xlayout::Display::Flex;
  style.justify_content = xlayout::AlignContent::End;
  style.gap.width = style.gap.height = geometry::DefiniteLength(geometry::AbsoluteLength(gap));
  return row;
}

lomira_ui::components::Button save_button(std::int64_t thread_id, std::int64_t message_id, EditedParts parts,
                                          zuda::entity::EntityId drawer, const WindowState& state) {
  lomira_ui::components::Button button =
      lomira_ui::components::button_stateful(xstd::SharedString::from_static("Save")).set_color_variant(kAccent);
  button.child_(xstd::SharedString::from_static("Save"));
  return std::move(button).on_click([thread_id, message_id, parts = std::move(parts), drawer, state](
                                        const zuda::mouse::ClickEvent&, Window&, App& app) {
    std::vector<std::pair<std::size_t, xstd::SharedString>> texts;
    // The areas are read at the click, so what is sent is what they hold then. Parts the user left
    // unchanged are sent as well.
    for (const EditedPart& part : *parts) {
      texts.emplace_back(part.index, part.area.read(app).state()->borrow()->text);
    }
    // On failure the drawer is not dismissed, which leaves the typed text in its areas for another
    // try. Dismissing before the save would close the drawer on edits that were not stored.
    if (!xai_chat::save_message_texts(thread_id, message_id, texts, state, app)) return;
    app.notify_entity_event(drawer, zuda::event::DismissEvent{});
  });
}

}  // namespace

zuda::element::AnyElement edit_message_button(std::int64_t thread_id, std::int64_t message_id,
                                              const WindowState& chat_window_state,
                                              lomira_ui::components::Button trigger) {
  return zuda::element::into_any_element(
      lomira_ui::components::drawer_root("EditMessage")
          .set_popper_trigger(std::move(trigger))
          .on_popper_content([thread_id, message_id, chat_window_state](Window& window, App& app) {
            // Built when the drawer's content is asked for, so the areas start from the message as
            // it stands then and not as it was when the button was drawn.
            return std::optional(
                edit_message_drawer_content_entity(thread_id, message_id, chat_window_state, window, app));
          }));
}

zuda::Entity<DrawerContent> edit_message_drawer_content_entity(std::int64_t thread_id, std::int64_t message_id,
                                                               const WindowState& chat_window_state, Window& window,
                                                               App& app) {
  std::vector<EditedPart> edited;
  // A message that is no longer found leaves edited empty. The drawer is still built, with its
  // title and buttons but no areas.
  if (const xmodels::Message* message = chat_window_state.read(app).message(thread_id, message_id, app)) {
    // text_parts returns copies and runs once before the first pass, so message is not read again
    // after creating and updating the areas has begun to change app.
    for (auto& [index, text] : text_parts(message->content)) {
      zuda::Entity<TextArea> area = lomira_ui::components::text_area_entity(window, app);
      area.update(app, [&](TextArea& input, auto&) {
        input.state()->borrow_mut()->rows = kAreaRows;
        input.set_text_(std::move(text), app);
      });
      edited.push_back({index, std::move(area)});
    }
  }
  // The body and its save buttons share this list, and const keeps it fixed. The body can be built
  // repeatedly and still show the same areas; creating the areas there would throw away what the
  // user has typed.
  EditedParts parts = std::make_shared<const std::vector<EditedPart>>(std::move(edited));

  zuda::Entity<DrawerContent> drawer = lomira_ui::components::drawer_content_entity(app);
  drawer.update(app, [&](DrawerContent& content, auto&) {
    content.state_ref_mut()->size = kLargestDrawer;
    content.on_style_([](zuda::style::StyleRefinement& style) {
      style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(geometry::rems(1.5f));
    });
    // The body holds its drawer weakly: the drawer's state keeps the body.
    content.on_child_([weak = drawer.downgrade(), thread_id, message_id, parts, chat_window_state](Window&, App& app) {
      Div title = styled_box(lomira_ui::components::drawer_title_style(app));
      title.style().display = xlayout::Display::Flex;
      // Puts the title at one end of the line and the close button at the other.
      title.style().justify_content = xlayout::AlignContent::SpaceBetween;
      title = std::move(title).child(xstd::SharedString::from_static("Message")).child(lomira_ui::components::x_button(weak));

      Div body = styled_box(lomira_ui::components::drawer_p_style(app));
      // Labels count content positions from one, not the areas shown: indexes 0 and 2 read
      // "Content 1" and "Content 3".
      for (const EditedPart& part : *parts) {
        Div field = styled_box(lomira_ui::components::drawer_p_style(app));
        field.style().display = xlayout::Display::Flex;
        field.style().flex_direction = xlayout::FlexDirection::Column;
        body = std::move(body).child(
            std::move(field)
                .child(styled_box(lomira_ui::components::form_label_style(app))
                           .child(xstd::SharedString("Content " + std::to_string(part.index + 1))))
                .child(part.area));
      }

      return zuda::components::div()
          .child(std::move(title))
          .child(std::move(body))
          .child(flex_row_end(app)
                     .child(lomira_ui::components::cancel_button(weak))
                     .child(save_button(thread_id, message_id, parts, weak.entity_id(), chat_window_state)));
    });
  });
  return drawer;
}

}  // namespace lomira_ai_chat::ai_chat::messages_section::actions_section
