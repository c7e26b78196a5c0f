/*
 * Adds toasts that have no timeout and carry a close icon and a button that copies their text.
 * xtoaster logs a preview of the message, builds the toast with lasting_toast_entity and hands it
 * to the toaster, while copy_button supplies the button each time the toast's row is rendered.
 */
#include "lomira_ai_chat/xai_chat/toaster.h"

#include <string>
#include <utility>

#include "headless/tooltip/tooltip.h"
#include "lomira_ui/components/button.h"
#include "tabler_icons/icon_element.h"
#include "xlog/xlog.h"
#include "xstd/truncate.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/element/any_view.h"
#include "zuda/entity/context.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::xai_chat {

namespace {

// Puts the toast's whole text on the clipboard: an error's path and code are
// for pasting into a search or a report.
lomira_ui::components::Button copy_button(xstd::SharedString message) {
  lomira_ui::components::Button button =
      lomira_ui::components::button_stateful(zuda::element::ElementId("CopyToast"))
          .set_button_variant(headless::button::ButtonVariant::LinkPlain)
          .child(tabler_icons::Icon::Copy);
  button.state_mut().scaling = false;
  button.state_mut().size = 1;
  return std::move(button)
      .on_click([message = std::move(message)](const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::App& app) {
        app.write_to_clipboard(zuda::clipboard::ClipboardItem(message.to_string()));
        // Keeps the click from going on to the elements around the button.
        app.stop_propagation();
      })
      .tooltip([](zuda::window::Window&, zuda::App& app) {
        return zuda::element::AnyView(headless::tooltip::text_tooltip_entity("Copy", app));
      });
}

}  // namespace

// Builds the toast without showing it; the caller has to add it to a toaster, as xtoaster does.
zuda::Entity<lomira_ui::components::Toast> lasting_toast_entity(std::string message, zuda::App& app) {
  zuda::Entity<lomira_ui::components::Toast> toast = lomira_ui::components::toast_entity(app);
  // Taken before the message is moved into the toast, so the button copies the full text.
  const xstd::SharedString copied(message);
  toast.update(app, [&](lomira_ui::components::Toast& lasting, auto&) {
    lasting.set_message_(std::move(message))
        .set_close_icon_(zuda::element::IntoElementFor<tabler_icons::Icon>::into_element(tabler_icons::Icon::X))
        .on_render_([copied](zuda::components::Div row, zuda::App&) {
          // The row may be rendered many times, so each button gets its own share of the text and
          // the captured one stays intact.
          return std::move(row).child(copy_button(copied));
        });
    // Without a timeout the toast is not closed by time, which leaves the user room to read and
    // copy it.
    lasting.state_ref_mut()->timeout.reset();
  });
  return toast;
}

void xtoaster(Toaster& toaster, xstd::SharedString message, zuda::Context<Toaster>& cx) {
  XLOG_DEBUG_T("lomira_ai_chat::xtoaster", "toast: {}", xstd::log_preview(message));
  toaster.add_toast_entity(lasting_toast_entity(std::string(message.view()), cx.app()), cx);
}

}  // namespace lomira_ai_chat::xai_chat
