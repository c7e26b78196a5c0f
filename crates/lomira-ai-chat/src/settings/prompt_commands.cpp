/*
 * Builds the buttons, drawers and dialog for creating, editing and deleting prompts. A button's
 * popper callback builds the drawer or dialog content; the confirm button in it first dismisses
 * that content, then starts the prompt operation. The operation's task goes through run_reported,
 * which logs an error and shows its first line in the library's toaster. Creating and editing
 * share prompt_drawer and differ in the starting texts, the confirm label and the confirm step.
 */
#include "lomira_ai_chat/settings/prompt_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "button_roles.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "geometry/rems.h"
#include "headless/button/button_state.h"
#include "headless/tooltip/tooltip.h"
#include "lomira_ai_chat/xsettings/prompt.h"
#include "lomira_ui/components/button.h"
#include "lomira_ui/components/close_buttons.h"
#include "lomira_ui/components/link.h"
#include "lomira_ui/components/popper_root.h"
#include "lomira_ui/components/text_input.h"
#include "lomira_ui/xtheme/theme.h"
#include "tabler_icons/icon_element.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"
#include "zuda/element/any_view.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::settings {

namespace {

using lomira_ui::components::Button;
using lomira_ui::components::DialogContent;
using lomira_ui::components::DrawerContent;
using lomira_ui::components::TextArea;
using lomira_ui::components::TextField;
using lomira_ui::components::Toaster;
using tabler_icons::Icon;
using zuda::App;
using zuda::components::Div;
using zuda::window::Window;

constexpr std::string_view kPromptCommandsLogTarget = "lomira_ai_chat::settings::prompt_commands";

// ---- Reporting what the database refused ----

void show_toast(const zuda::Entity<Toaster>& toaster, std::string message, App& app) {
  // The toast gets its message before it is added, so it is never in the toaster without its text.
  // The inner lambda moves `message` out through a reference, which is why show_toast takes its
  // own string.
  toaster.update(app, [&](Toaster& shown, zuda::Context<Toaster>& cx) {
    zuda::Entity<lomira_ui::components::Toast> toast = lomira_ui::components::toast_entity(app);
    toast.update(app, [&](lomira_ui::components::Toast& t, auto&) { t.set_message_(std::move(message)); });
    shown.add_toast_entity(std::move(toast), cx);
  });
}

// Without a line break find answers npos and substr keeps the whole text; "disk full\nat
// main.sqlite" becomes "disk full".
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// Awaits a prompt operation; a failure is logged and shown in the toaster.
zuda::future::Future<void> report_failure(zuda::future::Task<xstd::Result<void>> operation,
                                          zuda::WeakEntity<Toaster> toaster, zuda::WeakApp app) {
  // While this waits, the window, the toaster or the application may go away, so both handles are
  // weak and are looked at only afterwards.
  xstd::Result<void> done = co_await std::move(operation);
  if (done) co_return;
  // The log gets the full report, the toast just the first line of the message. Logging comes
  // first, so the error is on record even if no toast can be shown.
  XLOG_ERROR_T(kPromptCommandsLogTarget, "{}", done.error().report());
  std::string message = first_line(done.error().message());
  // If the application can no longer be updated, that error is logged too. If only the toaster is
  // gone, the toast is skipped.
  xlog::log_on_error(app.update([&](zuda::AppManager& manager) {
    if (const auto shown = toaster.upgrade()) show_toast(*shown, std::move(message), manager.app());
  }));
}

void run_reported(zuda::future::Task<xstd::Result<void>> operation, const PromptLibrary& library, App& app) {
  // Captures the toaster weakly, so a running operation does not keep it alive. The lambda is
  // mutable because it moves its captures into the future, which also means it can serve for one
  // call only. Nobody keeps the spawned task, so detach() lets it run on after the click handler
  // has returned.
  app.spawn([operation = std::move(operation), toaster = library.toaster.downgrade()](zuda::WeakApp weak) mutable {
       return report_failure(std::move(operation), std::move(toaster), std::move(weak));
     })
      .detach();
}

// ---- Triggers ----

Button with_tooltip(Button button, std::string_view text) {
  // The closure keeps a view of `text`, not a copy, and reads it when the tooltip is built. The
  // text must therefore live as long as the program, as the string literals passed here do.
  return std::move(button).tooltip([text](Window&, App& app) {
    return zuda::element::AnyView(headless::tooltip::text_tooltip_entity(xstd::SharedString::from_static(text), app));
  });
}

Button icon_button(std::string_view id, Icon icon, headless::button::ButtonVariant variant, std::uint8_t color_variant) {
  // from_static relies on `id` staying valid, so pass a literal.
  Button button = lomira_ui::components::button_stateful(xstd::SharedString::from_static(id))
                      .set_button_variant(variant)
                      .set_color_variant(color_variant);
  button.child_(icon);
  return button;
}

// ---- Drawer and dialog bodies ----

Div styled(const zuda::style::StyleRefinement& style) {
  Div box = zuda::components::div();
  box.style().refine(style);
  return box;
}

// A block of the drawer's paragraph style holding `label` over the input
// the caller adds.
Div labelled(const char* label, App& app) {
  // Answers the block with the label already in it, so the input the caller adds next stands below
  // the label in the column.
  Div block = styled(lomira_ui::components::drawer_p_style(app));
  block.style().display = zuda::style::Display::Flex;
  block.style().flex_direction = zuda::style::FlexDirection::Column;
  return std::move(block)
      .child(styled(lomira_ui::components::form_label_style(app)).child(
          xstd::SharedString::from_static(label)));
}

// A row of buttons at the end, s2 apart.
Div button_row(App& app) {
  Div row = zuda::components::div();
  zuda::style::StyleRefinement& style = row.style();
  style.display = zuda::style::Display::Flex;
  style.flex_direction = zuda::style::FlexDirection::Row;
  style.justify_content = zuda::style::AlignContent::FlexEnd;
  // Index 1 is the second step of the theme's space scale. The gap is set for both directions.
  const geometry::DefiniteLength gap(app.global<lomira_ui::xtheme::Theme>().space_scale()[1]);
  style.gap.width = style.gap.height = gap;
  return row;
}

// The confirm step of a drawer: what it does with the two texts as typed.
using OnConfirm = std::function<void(xstd::SharedString name, xstd::SharedString content, App& app)>;

// A prompt drawer: "Prompt", the name field and the content area holding
// `name` and `content`, then "Cancel" and the confirm button `confirm`.
zuda::Entity<DrawerContent> prompt_drawer(const xstd::SharedString& name, const xstd::SharedString& content,
                                          std::string_view confirm, OnConfirm on_confirm, Window& window, App& app) {
  // The two inputs are made once, outside the closure that builds the body. Building the body
  // again therefore shows the same inputs with the text typed so far, instead of starting over
  // from `name` and `content`.
  zuda::Entity<TextField> name_field = lomira_ui::components::text_field_entity(window, app);
  name_field.update(app, [&](TextField& field, auto&) {
    field.state_ref_mut()->placeholder = xstd::SharedString("Name");
    field.set_text_(name, app);
  });
  zuda::Entity<TextArea> content_area = lomira_ui::components::text_area_entity(window, app);
  content_area.update(app, [&](TextArea& area, auto&) {
    {
      // The inner block ends the mutable state reference before set_text_ works on the same area.
      auto state = area.state_ref_mut();
      state->placeholder = xstd::SharedString("Content");
      state->rows = 5;
    }
    area.set_text_(content, app);
  });

  zuda::Entity<DrawerContent> drawer = lomira_ui::components::drawer_content_entity(app);
  drawer.update(app, [&](DrawerContent& d, auto&) {
    // Pads all four edges by 1.5 rem, so the padding scales with the root font size.
    d.on_style_([](zuda::style::StyleRefinement& style) {
      const geometry::DefiniteLength padding(geometry::Rems(1.5f));
      style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(padding);
    });
    // The body lives in the drawer's state: it holds the drawer weakly.
    d.on_child_([weak = drawer.downgrade(), name_field, content_area, confirm,
                 on_confirm = std::move(on_confirm)](Window&, App& app) {
      // Copies on_confirm instead of moving it: the body closure keeps its own, so each body it
      // builds gets a working confirm button. The inputs are held strongly, so they can be read
      // without going through the drawer.
      const auto read_and_confirm = [weak, name_field, content_area, on_confirm](const zuda::mouse::ClickEvent&,
                                                                                 Window&, App& app) {
        // Dismisses the drawer before the operation has a result, which is why a failure is
        // reported in the toaster and not in the drawer. Reading the fields afterwards still
        // works, as this closure holds them itself.
        app.notify_entity_event(weak.entity_id(), zuda::event::DismissEvent{});
        xstd::SharedString name = name_field.read(app).state_ref()->text;
        xstd::SharedString content = content_area.read(app).state_ref()->text;
        // The texts go on exactly as typed: nothing is trimmed here, and an empty name or content
        // is passed on as well.
        on_confirm(std::move(name), std::move(content), app);
      };
      // `confirm` serves as the button's id and as its label. It is kept as a view in the closure,
      // so callers pass a literal.
      Button confirm_button = lomira_ui::components::button_stateful(xstd::SharedString::from_static(confirm))
                                  .set_color_variant(kAccent)
                                  .on_click(read_and_confirm);
      confirm_button.child_(xstd::SharedString::from_static(confirm));
      return zuda::components::div()
          .child(styled(lomira_ui::components::drawer_title_style(app))
                     .child(xstd::SharedString("Prompt")))
          .child(labelled("Name", app).child(name_field))
          .child(labelled("Content", app).child(content_area))
          .child(button_row(app).child(lomira_ui::components::cancel_button(weak)).child(std::move(confirm_button)));
    });
  });
  return drawer;
}

}  // namespace

zuda::Entity<DrawerContent> create_prompt_drawer_content_entity(PromptLibrary library, Window& window, App& app) {
  // Both texts start empty, which leaves the placeholders "Name" and "Content" to show.
  return prompt_drawer(xstd::SharedString(), xstd::SharedString(), "Create",
                       [library](xstd::SharedString name, xstd::SharedString content, App& app) {
                         // Runs at the click, with the closure's copy of the library giving both
                         // the prompt list to change and the toaster for a failure.
                         run_reported(xsettings::create_prompt(name, content, library.prompts, app), library, app);
                       },
                       window, app);
}

zuda::Entity<DrawerContent> edit_prompt_drawer_content_entity(std::int64_t prompt_id, PromptLibrary library,
                                                              Window& window, App& app) {
  // Looks the prompt up when the drawer is built; with no match the pointer is null and both
  // fields start empty. Each conditional below yields a string of its own, so the pointer is not
  // needed once the drawer exists.
  const xmodels::Prompt* prompt =
      library.prompts.entity_object(app, [&](const xmodels::Prompt& p) { return p.id == prompt_id; });
  return prompt_drawer(prompt ? prompt->name : xstd::SharedString(), prompt ? prompt->content : xstd::SharedString(),
                       "Save",
                       [prompt_id, library](xstd::SharedString name, xstd::SharedString content, App& app) {
                         // The confirm step captures the id, not the pointer found above, since
                         // the list may change while the drawer is open.
                         run_reported(xsettings::update_prompt(prompt_id, name, content, library.prompts, app),
                                      library, app);
                       },
                       window, app);
}

zuda::Entity<DialogContent> delete_prompt_dialog_content_entity(std::int64_t prompt_id, PromptLibrary library,
                                                                App& app) {
  zuda::Entity<DialogContent> dialog = lomira_ui::components::dialog_content_entity(app);
  dialog.update(app, [&](DialogContent& d, auto&) {
    // Sets the width of the centred dialog in pixels.
    d.state_ref_mut()->center_width = geometry::px(400);
    // The dialog stores this closure, so holding the dialog strongly in it would make a cycle that
    // keeps it alive.
    d.on_child_([weak = dialog.downgrade(), prompt_id, library](Window&, App& app) {
      Button confirm = lomira_ui::components::button_stateful(xstd::SharedString("Delete"))
                           .set_color_variant(kDanger)
                           .on_click([weak, prompt_id, library](const zuda::mouse::ClickEvent&, Window&, App& app) {
                             // Same order as in the drawer: the dialog closes at once, and a
                             // deletion that fails shows up as a toast.
                             app.notify_entity_event(weak.entity_id(), zuda::event::DismissEvent{});
                             run_reported(xsettings::delete_prompt(prompt_id, library.prompts, app), library, app);
                           });
      confirm.child_(xstd::SharedString("Delete"));
      return zuda::components::div()
          .child(styled(lomira_ui::components::dialog_title_style(app))
                     .child(xstd::SharedString("Delete prompt")))
          .child(styled(lomira_ui::components::dialog_p_style(app))
                     .child(xstd::SharedString("Are you sure you want to delete the prompt?")))
          .child(button_row(app).child(lomira_ui::components::cancel_button(weak)).child(std::move(confirm)));
    });
  });
  return dialog;
}

headless::popper::PopperRoot<DrawerContent> new_prompt_button(PromptLibrary library) {
  return lomira_ui::components::drawer_root("NewPrompt")
      .set_popper_trigger(with_tooltip(
          icon_button("NewPrompt", Icon::SquareRoundedPlus, headless::button::ButtonVariant::Tinted, 2), "New prompt"))
      .on_popper_content([library = std::move(library)](Window& window, App& app) {
        // The library is copied, not moved, so the callback can build a fresh drawer each time it
        // is asked.
        return std::optional(create_prompt_drawer_content_entity(library, window, app));
      });
}

headless::popper::PopperRoot<DrawerContent> edit_prompt_button(std::int64_t prompt_id, PromptLibrary library) {
  return lomira_ui::components::drawer_root("EditPrompt")
      .set_popper_trigger(with_tooltip(
          icon_button("EditPrompt", Icon::Pencil, headless::button::ButtonVariant::LinkPlain, kAccent), "Edit"))
      .on_popper_content([prompt_id, library = std::move(library)](Window& window, App& app) {
        // Building the drawer in the callback, not along with the button, means the fields start
        // from the prompt's texts at that moment.
        return std::optional(edit_prompt_drawer_content_entity(prompt_id, library, window, app));
      });
}

headless::popper::PopperRoot<DialogContent> delete_prompt_button(std::int64_t prompt_id, PromptLibrary library) {
  return lomira_ui::components::dialog_root("DeletePrompt")
      .set_popper_trigger(with_tooltip(
          icon_button("DeletePrompt", Icon::Trash, headless::button::ButtonVariant::LinkPlain, kDanger), "Delete"))
      .on_popper_content([prompt_id, library = std::move(library)](Window&, App& app) {
        // The dialog needs just the id, as its question does not quote the prompt.
        return std::optional(delete_prompt_dialog_content_entity(prompt_id, library, app));
      });
}

Div actions_section(Div cell, std::int64_t prompt_id, PromptLibrary library) {
  // Takes the caller's cell and sets its layout before adding the buttons, overwriting those four
  // style fields if they were set. Both buttons get their own copy of the library, and edit stands
  // before delete.
  zuda::style::StyleRefinement& style = cell.style();
  style.display = zuda::style::Display::Flex;
  style.flex_direction = zuda::style::FlexDirection::Row;
  style.justify_content = zuda::style::AlignContent::Center;
  style.align_items = zuda::style::AlignItems::Center;
  return std::move(cell).child(edit_prompt_button(prompt_id, library)).child(delete_prompt_button(prompt_id, library));
}

}  // namespace lomira_ai_chat::settings
