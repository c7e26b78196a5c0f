/*
 * Drives the settings window by clicking elements and then serving the program's loop until the
 * effect can be seen in its state or in a drawn frame. The window handle from open_settings is
 * passed to the later steps, which look the window up again on each pass instead of keeping a
 * pointer to it. State usually changes before the matching frame is drawn, so opening the window
 * and switching the page each wait for both, in that order. The key field's step expects the AI
 * providers page to be open already.
 */
#include "support/settings_steps.h"

#include "lomira_ai_chat/settings/settings_content.h"
#include "lomira_ai_chat/settings/settings_window.h"
#include "lomira_ui/xsettings/ai_providers_section.h"
#include "support/chat_steps.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/window_manager.h"
#include "zuda/components/window_root.h"
#include "zuda/testing/element_locator.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::tests {
namespace {

// Goes from the untyped handle to the typed view: the window's root is a WindowRoot, which holds
// the settings view type-erased, hence the downcast. A handle whose window is no longer known
// gives nullopt.
std::optional<zuda::Entity<settings::SettingsWindow>> settings_view(zuda::AppManager& manager,
                                                                    zuda::AnyWindowHandle handle) {
  const zuda::window::Window* window = manager.window_manager().window(handle.id);
  if (window == nullptr) return std::nullopt;
  return window->window_root_entity<zuda::components::WindowRoot>()
      .read(manager.app())
      .view()
      .entity()
      .downcast<settings::SettingsWindow>();
}

// The tab the settings window shows.
settings::SettingsContentTab shown_tab(zuda::AppManager& manager, zuda::AnyWindowHandle handle) {
  const auto view = settings_view(manager, handle);
  // A window that cannot be found reads as General, so a wait for another tab simply goes on.
  if (!view) return settings::SettingsContentTab::General;
  const zuda::App& app = manager.app();
  return view->read(app).state.content_tab.read(app);
}

}  // namespace

std::optional<zuda::AnyWindowHandle> open_settings(AppInProcess& program) {
  if (auto clicked = program.click({"Settings"}); !clicked) {
    ADD_FAILURE() << clicked.message();
    return std::nullopt;
  }
  // Filled in by the wait below from the app's state, and dereferenced only after that wait has
  // succeeded.
  std::optional<zuda::AnyWindowHandle> window;
  const auto opened = program.serve_until("the settings window", [&](zuda::AppManager& manager) {
    window = program.app_state().read(manager.app()).settings_window_handle;
    return window.has_value();
  });
  if (!opened) {
    ADD_FAILURE() << opened.message();
    return std::nullopt;
  }
  // The handle is in the app's state before anything need have been drawn. A frame with at least
  // one hitbox shows that elements have been laid out, which later clicks depend on.
  const auto drawn = program.serve_until_drawn(*window, "the settings window's first frame",
                                               [](const zuda::window::Window& settings) {
                                                 return !settings.rendered_frame().hitbox_inserters.empty();
                                               });
  if (!drawn) {
    ADD_FAILURE() << drawn.message();
    return std::nullopt;
  }
  return window;
}

::testing::AssertionResult open_ai_providers_page(AppInProcess& program, zuda::AnyWindowHandle settings) {
  if (auto clicked = program.click(settings, {"AI Providers"}); !clicked) return clicked;
  if (auto shown = program.serve_until("the AI providers page", [&](zuda::AppManager& manager) {
        return shown_tab(manager, settings) == settings::SettingsContentTab::AIProviders;
      });
      !shown) {
    return shown;
  }
  // The tab's state can change a frame before its page appears, so this waits for exactly one
  // "Save" inside "OpenAI" in the drawn window.
  return program.serve_until_drawn(settings, "the OpenAI entry", [](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {"OpenAI", "Save"}) == 1;
  });
}

::testing::AssertionResult click_open_ai_key_field(AppInProcess& program, zuda::AnyWindowHandle settings) {
  std::optional<zuda::Entity<lomira_ui::components::TextField>> field;
  if (auto found = program.serve_until("the OpenAI key field",
                                       [&](zuda::AppManager& manager) {
                                         // The form is looked up on every pass. Once found, its
                                         // field entity is kept outside the lambda, so it is still
                                         // there for the click after the wait.
                                         const auto form = open_ai_form(manager, settings);
                                         if (form) field = form->api_key_field;
                                         return field.has_value();
                                       });
      !found) {
    return found;
  }
  click_into_field(program, settings, *field);
  return ::testing::AssertionSuccess();
}

std::optional<lomira_ui::xsettings::ProviderForm> open_ai_form(zuda::AppManager& manager,
                                                               zuda::AnyWindowHandle settings) {
  const auto view = settings_view(manager, settings);
  if (!view) return std::nullopt;
  const zuda::App& app = manager.app();
  const auto& section = view->read(app).content.read(app).ai_providers_section.read(app);
  // Forms are matched by their provider's name, and the first match is returned as a copy. Callers
  // get nullopt both when the window is gone and when no form bears that name, so they can poll
  // with it.
  for (const lomira_ui::xsettings::ProviderForm& form : section.provider_forms()) {
    if (form.provider.read(app).name() == "OpenAI") return form;
  }
  return std::nullopt;
}

}  // namespace lomira_ai_chat::tests
