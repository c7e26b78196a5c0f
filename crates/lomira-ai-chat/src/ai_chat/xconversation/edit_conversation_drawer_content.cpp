/*
 * Builds the drawer in which a conversation is renamed and applies the new name on Save. The
 * entity function creates the name field once, fills it from the conversation's preview, and hands
 * it to a closure that lays out the drawer body on demand. Save closes the drawer, copies the text
 * out of the field, updates the preview list and the open conversation in memory, and then queues
 * the database write. The views thus change without waiting for storage.
 */
#include "lomira_ai_chat/ai_chat/xconversation/edit_conversation_drawer_content.h"

#include <optional>
#include <string>
#include <utility>

#include "ai_chat/styled_box.h"
#include "button_roles.h"
#include "geometry/rems.h"
#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/write_lanes.h"
#include "lomira_ui/components/button.h"
#include "lomira_ui/components/close_buttons.h"
#include "lomira_ui/components/link.h"
#include "lomira_ui/components/text_input.h"
#include "lomira_ui/xtheme/theme.h"
#include "xstd/co_try.h"
#include "zuda/app/app.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/view.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/event/dismiss.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::xconversation {
namespace {

using lomira_ui::components::Button;
using lomira_ui::components::DrawerContent;
using lomira_ui::components::TextField;
using xmodels::Conversation;
using xmodels::ConversationPreview;
using zuda::App;
using zuda::components::Div;
using zuda::components::div;
using zuda::window::Window;

using WindowState = zuda::Entity<xai_chat::AIChatWindowState>;

// A coroutine that takes the name by value, since its frame outlives the caller's string. A failed
// acquire ends it early with that error; otherwise the connection stays held in the frame until
// the update has finished.
zuda::future::Future<xstd::Result<void>> store_name(std::int64_t conversation_id, std::string name) {
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  co_return co_await chat_db::update_conversation_name(*connection, conversation_id, std::move(name));
}

// Shows the new name in memory before it is stored, so the user sees it at once. The drawer's
// dismissal comes first and its result is ignored: the name is saved even if the drawer is already
// gone.
void save_name(const zuda::WeakEntity<DrawerContent>& drawer, const zuda::Entity<TextField>& name_field,
               std::int64_t conversation_id, const WindowState& state, App& app) {
  (void)drawer.update(app, [](DrawerContent&, zuda::Context<DrawerContent>& cx) { cx.emit(zuda::event::DismissEvent{}); });
  // Copies the text, so the borrow of the field's state ends with this statement and isn't held
  // during the updates below.
  const xstd::SharedString name = name_field.read(app).state()->borrow()->text;
  // The handles needed later are copied out of this reference, because the updates below change
  // state that app owns.
  const xai_chat::AIChatWindowState& window = state.read(app);
  const auto previews = window.conversation_preview_vec_entity;
  const auto conversation = window.conversation_entity;
  const chat_db::WriteLanes lanes = window.write_lanes;
  // The list may hold no entry for this conversation; then only the open conversation and the
  // database get the new name.
  if (const auto preview =
          previews.entity(app, [&](const ConversationPreview& entry) { return entry.id == conversation_id; })) {
    preview->update(app, [&](ConversationPreview& entry, zuda::Context<ConversationPreview>&) { entry.name = name; });
    // The entry was changed in place, so the list's own entity is notified separately for whatever
    // watches the list and not the single entry.
    app.notify_entity(previews.entity().entity_id());
  }
  conversation.update(app, [&](Conversation& open, zuda::Context<Conversation>&) {
    // The open conversation may be another one. Renaming id 7 while 9 is open changes the preview
    // of 7 and leaves the open conversation's name alone.
    if (open.id == conversation_id) open.name = name;
  });
  // In the conversation's own lane: of two quick renames the later is stored.
  lanes.submit({chat_db::WriteSubject::ConversationName, conversation_id},
               [conversation_id, name] { return store_name(conversation_id, name.to_string()); },
               chat_db::Queued::Drop);
}

Button save_button(zuda::WeakEntity<DrawerContent> drawer, zuda::Entity<TextField> name_field,
                   std::int64_t conversation_id, WindowState state) {
  return lomira_ui::components::button_stateful(xstd::SharedString::from_static("Save"))
      .set_color_variant(kAccent)
      .child("Save")
      .on_click([drawer = std::move(drawer), name_field = std::move(name_field), conversation_id,
                 state = std::move(state)](const zuda::mouse::ClickEvent&, Window&, App& app) {
        save_name(drawer, name_field, conversation_id, state, app);
      });
}

Div actions_row(App& app) {
  const geometry::Pixels gap = app.global<lomira_ui::xtheme::Theme>().space_scale()[1];
  Div row = div();
  row.style().display = xlayout::Display::Flex;
  row.style().justify_content = xlayout::AlignContent::FlexEnd;
  row.style().gap.width = row.style().gap.height = geometry::DefiniteLength(geometry::AbsoluteLength(gap));
  return row;
}

// Runs anew each time the drawer asks for its body. The name field comes in from outside and isn't
// created here, so typed text survives a rebuild.
Div drawer_body(const zuda::WeakEntity<DrawerContent>& drawer, const zuda::Entity<TextField>& name_field,
                std::int64_t conversation_id, const WindowState& state, App& app) {
  Div title = styled_box(lomira_ui::components::drawer_title_style(app)).child("Conversation");
  title = std::move(title).child(lomira_ui::components::x_button(drawer));
  Div field = div();
  field.style().display = xlayout::Display::Flex;
  field.style().flex_direction = xlayout::FlexDirection::Column;
  field = std::move(field)
              .child(styled_box(lomira_ui::components::form_label_style(app)).child("Name"))
              .child(name_field);
  Div body = styled_box(lomira_ui::components::drawer_p_style(app)).child(std::move(field));
  Div actions = actions_row(app)
                    .child(lomira_ui::components::cancel_button(drawer))
                    .child(save_button(drawer, name_field, conversation_id, state));
  return div().child(std::move(title)).child(std::move(body)).child(std::move(actions));
}

}  // namespace

zuda::Entity<DrawerContent> edit_conversation_drawer_content_entity(std::int64_t conversation_id,
                                                                    const WindowState& state, Window& window,
                                                                    App& app) {
  // Holds a copy of the name, since the preview pointer leads into app state and the calls below
  // take app for changes. Without a preview it stays empty and the field shows its placeholder.
  std::optional<xstd::SharedString> name;
  if (const ConversationPreview* preview = state.read(app).conversation_preview_vec_entity.entity_object(
          app, [&](const ConversationPreview& entry) { return entry.id == conversation_id; })) {
    name = preview->name;
  }
  zuda::Entity<TextField> name_field = lomira_ui::components::text_field_entity(window, app);
  name_field.update(app, [&](TextField& field, zuda::Context<TextField>&) {
    {
      // This mutable borrow ends with the inner block, before set_text_ works on the same field;
      // held any longer, the two could collide.
      auto input = field.state()->borrow_mut();
      input->placeholder = xstd::SharedString::from_static("Name");
      input->color_role = 0;
    }
    if (name) field.set_text_(*name, app);
  });
  zuda::Entity<DrawerContent> drawer = lomira_ui::components::drawer_content_entity(app);
  drawer.update(app, [&](DrawerContent& content, zuda::Context<DrawerContent>&) {
    zuda::style::StyleRefinement padded;
    padded.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(geometry::Rems(1.5f));
    content.state_ref_mut()->style.refine(padded);
    // The body lives in the drawer's own state, so it holds the drawer weakly.
    content.on_child_([drawer = drawer.downgrade(), name_field, conversation_id, state](Window&, App& app) {
      return drawer_body(drawer, name_field, conversation_id, state, app);
    });
  });
  return drawer;
}

}  // namespace lomira_ai_chat::ai_chat::xconversation
