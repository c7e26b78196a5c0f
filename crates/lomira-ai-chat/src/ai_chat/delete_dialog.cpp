/*
 * Builds the content of a delete confirmation: a title, a question, and a row with Cancel and
 * Delete. What gets deleted is up to the caller, who passes it in as delete_; pressing Delete
 * dismisses the dialog and then calls it. Cancel is given just the weak dialog handle and knows
 * nothing of delete_.
 */
#include "lomira_ai_chat/ai_chat/delete_dialog.h"

#include <utility>

#include "button_roles.h"
#include "lomira_ui/components/button.h"
#include "lomira_ui/components/close_buttons.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/event/dismiss.h"
#include "zuda/mouse/click_event.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat {

namespace {

using lomira_ui::components::DialogContent;

constexpr geometry::Pixels kDialogWidth{400.0f};

lomira_ui::components::Button confirm_button(zuda::entity::EntityId dialog, std::function<void(zuda::App&)> delete_) {
  lomira_ui::components::Button button =
      lomira_ui::components::button_stateful(xstd::SharedString::from_static("Delete")).set_color_variant(kDanger);
  button.child_(xstd::SharedString::from_static("Delete"));
  return std::move(button).on_click(
      [dialog, delete_ = std::move(delete_)](const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::App& app) {
        // Dismissal is sent first, so the dialog is told to close before delete_ changes the data
        // it asks about. The event is addressed by entity id, so the button does not need to hold
        // the dialog itself.
        app.notify_entity_event(dialog, zuda::event::DismissEvent{});
        delete_(app);
      });
}

}  // namespace

zuda::Entity<DialogContent> delete_dialog_content_entity(xstd::SharedString title, xstd::SharedString question,
                                                         std::function<void(zuda::App&)> delete_, zuda::App& app) {
  zuda::Entity<DialogContent> dialog = lomira_ui::components::dialog_content_entity(app);
  dialog.update(app, [&](DialogContent& content, auto&) {
    content.state_ref_mut()->center_width = kDialogWidth;
    // The body holds its dialog weakly: the dialog's state keeps the body.
    content.on_child_([weak = dialog.downgrade(), title = std::move(title), question = std::move(question),
                       delete_ = std::move(delete_)](zuda::window::Window&, zuda::App& app) {
      // This body may be built more than once, so the captured title, question and delete_ are
      // copied into the elements and not moved out. The gap is read here so that it comes from the
      // theme current at that time.
      const geometry::Pixels gap = app.global<lomira_ui::xtheme::Theme>().space_scale()[1];
      zuda::components::Div buttons = zuda::components::div();
      zuda::style::StyleRefinement& row = buttons.style();
      row.display = xlayout::Display::Flex;
      row.justify_content = xlayout::AlignContent::End;
      row.gap.width = row.gap.height = geometry::DefiniteLength(geometry::AbsoluteLength(gap));
      zuda::components::Div heading = zuda::components::div();
      heading.refine_style_(lomira_ui::components::dialog_title_style(app));
      zuda::components::Div paragraph = zuda::components::div();
      paragraph.refine_style_(lomira_ui::components::dialog_p_style(app));
      return zuda::components::div()
          .child(std::move(heading).child(title))
          .child(std::move(paragraph).child(question))
          .child(std::move(buttons)
                     .child(lomira_ui::components::cancel_button(weak))
                     .child(confirm_button(weak.entity_id(), delete_)));
    });
  });
  return dialog;
}

}  // namespace lomira_ai_chat::ai_chat
