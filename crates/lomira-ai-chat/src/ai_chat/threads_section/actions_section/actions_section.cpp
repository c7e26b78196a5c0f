/*
 * Builds the bar that floats over a thread, with one button that opens an edit drawer and one that
 * opens a delete dialog. The edit button is labelled with the thread's model when that can be
 * found. Both openers hold the thread's id and entity handles, not the thread itself, so they work
 * from the state as it is when they run. Deletion happens in the callback given to the dialog, not
 * in the click that opens it.
 */
#include "lomira_ai_chat/ai_chat/threads_section/actions_section/actions_section.h"

#include <optional>
#include <utility>

#include "button_roles.h"
#include "headless/button/button_state.h"
#include "lomira_ai_chat/ai_chat/delete_dialog.h"
#include "lomira_ai_chat/ai_chat/xthread/edit_thread/edit_thread_drawer_content.h"
#include "lomira_ai_chat/xai_chat/message_operations.h"
#include "lomira_ai_chat/xai_chat/provider_model.h"
#include "lomira_ui/components/dialog_content.h"
#include "lomira_ui/components/popper_root.h"
#include "lomira_ui/xtheme/theme.h"
#include "lomira_ui/xtitle_bar/xbutton.h"
#include "tabler_icons/icon.h"
#include "tabler_icons/icon_element.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/into_element.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::threads_section::actions_section {

namespace {

using lomira_ui::components::Button;
using zuda::App;
using zuda::window::Window;
using WindowState = zuda::Entity<xai_chat::AIChatWindowState>;

constexpr std::string_view kDeleteTarget =
    "lomira_ai_chat::ai_chat::threads_section::actions_section::xdelete_thread_button";

Button pill(Button button) {
  button.state_mut().style.rounded_full_();
  return button;
}

}  // namespace

// Gives a bare, accent-coloured button without shape, focus or content; edit_thread_button adds
// those. Its size of 1 matches the one set on the delete trigger, so the two buttons in the bar
// agree.
Button xbutton(zuda::element::ElementId id) {
  Button button = lomira_ui::components::button_stateful(std::move(id))
                      .set_button_variant(headless::button::ButtonVariant::Bare)
                      .set_color_variant(kAccent);
  button.state_mut().scaling = false;
  button.state_mut().size = 1;
  return button;
}

zuda::element::AnyElement edit_thread_button(std::int64_t thread_id, const WindowState& chat_window_state,
                                             const zuda::Entity<chat_app::AppState>& app_state, App& app) {
  // Stays empty when the thread is not found or its provider and model ids match no model; the
  // button then shows its icon alone.
  std::optional<xstd::SharedString> label;
  if (const xmodels::Thread* thread = chat_window_state.read(app).thread(thread_id, app)) {
    if (const ai::provider::ProviderModel* model = xai_chat::provider_model_from_app_state_entity(
            thread->settings.provider_id, thread->settings.model_id, app_state, app)) {
      // The name is kept in label because the thread and model pointers end with this block, while
      // the button is built after it.
      label = model->model().name();
    }
  }
  Button trigger = pill(xbutton(zuda::element::ElementId("EditThread")));
  trigger.interactivity().focusable = true;
  if (label) trigger.child_(std::move(*label));
  trigger.child_(tabler_icons::Icon::MessageCog);

  // The opener captures the handles by value, since it runs after this function has returned and
  // its reference parameters are gone.
  return zuda::element::into_any_element(
      lomira_ui::components::drawer_root("EditThread")
          .set_popper_trigger(std::move(trigger))
          .on_popper_content([thread_id, chat_window_state, app_state](Window& window, App& app) {
            return xthread::edit_thread::open_conversation_thread_drawer_content_entity(thread_id, chat_window_state,
                                                                                       app_state, window, app);
          }));
}

zuda::element::AnyElement delete_thread_button(std::int64_t thread_id, const WindowState& chat_window_state) {
  Button trigger = pill(lomira_ui::xtitle_bar::xbutton(zuda::element::ElementId("DeleteThread")));
  // The button comes from the title bar, so size and colour are set here to fit this bar.
  trigger.state_mut().size = 1;
  trigger.state_mut().color_variant = kDanger;
  trigger.child_(tabler_icons::Icon::Trash);
  // Two callbacks are nested: the outer one builds the dialog when it opens, and the inner one
  // deletes. The inner one captures the id and handle again because it runs after the outer one
  // has returned.
  return zuda::element::into_any_element(
      lomira_ui::components::dialog_root("DeleteThread")
          .set_popper_trigger(std::move(trigger))
          .on_popper_content([thread_id, chat_window_state](Window&, App& app) {
            return std::optional(delete_dialog_content_entity(
                xstd::SharedString::from_static("Delete thread"),
                xstd::SharedString::from_static("Are you sure you want to delete the thread?"),
                [thread_id, chat_window_state](App& app) {
                  XLOG_DEBUG_T(kDeleteTarget, "thread_id={}", thread_id);
                  // The thread is passed by id, so nothing here keeps its entity alive.
                  xai_chat::delete_thread(thread_id, chat_window_state, app);
                },
                app));
          }));
}

// The bar is absolute, so its right and bottom insets count from a positioned parent. A caller has
// to put it in such a box, or it lands in the corner of something larger.
zuda::components::Div actions_section(std::int64_t thread_id, const WindowState& chat_window_state,
                                      const zuda::Entity<chat_app::AppState>& app_state, App& app) {
  const lomira_ui::xtheme::Theme& theme = app.global<lomira_ui::xtheme::Theme>();
  zuda::components::Div bar =
      zuda::components::div().rounded_full().shadow_xs().border_1().bg(theme.muted_color_scale().scale.step(1));
  // Keeps mouse events over the bar from reaching the messages underneath.
  bar.interactivity().occlude_mouse();
  // This refers into bar, so all the styling must be done before bar is moved in the return.
  zuda::style::StyleRefinement& style = bar.style();
  style.position = xlayout::Position::Absolute;
  style.inset.right = geometry::Length(geometry::rems(1.5f));
  style.inset.bottom = geometry::Length(geometry::rems(0.75f));
  style.border_color = theme.border_color();
  style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(geometry::rems(0.25f));
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Row;
  style.align_items = xlayout::AlignItems::Center;
  style.gap.width = style.gap.height = geometry::DefiniteLength(geometry::rems(0.5f));
  style.mouse_cursor = zuda::style::CursorStyle::PointingHand;
  return std::move(bar)
      .child(edit_thread_button(thread_id, chat_window_state, app_state, app))
      .child(delete_thread_button(thread_id, chat_window_state));
}

}  // namespace lomira_ai_chat::ai_chat::threads_section::actions_section
