/*
 * Installs the application-wide commands and the rule that ends the program with its last window.
 * The action handlers log a line and then either quit at once or go through with_active_window,
 * which defers the work and skips it when no window is active. init must run before About is used,
 * since that handler reads the AppRelease global stored there.
 */
#include "xapp/xapp.h"

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/keymap/key_binding.h"
#include "zuda/windowing/prompt_button.h"
#include "zuda/window/window.h"

namespace xapp {
namespace {

constexpr std::string_view kLogTarget = "xapp::xaction";

void quit(zuda::App& app) {
  XLOG_DEBUG_T(kLogTarget, "quit");
  app.quit();
}

// Runs `f(Window&, App&)` on the active window once the current update has
// ended (a handler runs inside one), logging a window that went meanwhile.
template <typename F>
void with_active_window(zuda::App& app, F f) {
  // The lambda is mutable because f is moved out of it, which is fine for a callback that runs
  // once.
  app.defer([f = std::move(f)](zuda::AppManager& manager) mutable {
    const auto active = manager.active_window_handle();
    if (!active) return;
    xlog::log_on_error(manager.update_window(*active, std::move(f)));
  });
}

void about(zuda::App& app) {
  XLOG_DEBUG_T(kLogTarget, "about");
  const AppRelease& release = app.global<AppRelease>();
  // Both texts are built now and moved into the deferred callback, so it holds no reference to the
  // global.
  std::string message = about_message(release);
  std::string detail = release.description.to_string();
  with_active_window(app, [message = std::move(message), detail = std::move(detail)](zuda::window::Window& window,
                                                                                     zuda::App& app) {
    constexpr std::string_view kAnswers[] = {"OK"};
    // Nothing waits for the answer.
    (void)window.prompt(zuda::windowing::PromptLevel::Info, message, detail, kAnswers, app);
  });
}

void close_window(zuda::App& app) {
  XLOG_DEBUG_T(kLogTarget, "close window");
  with_active_window(app, [](zuda::window::Window& window, zuda::App&) { window.remove(); });
}

}  // namespace

std::string about_message(const AppRelease& release) {
  return fmt::format("{} {} v{}", release.name.view(), to_string(release.channel), release.version.view());
}

void init(AppRelease release, zuda::App& app) {
  app.on_window_closed([](zuda::window::Window&, zuda::AppManager& manager) {
        // Closing one of two windows leaves one open and does nothing here; closing the other
        // empties the list and quits.
        if (manager.windows().empty()) manager.app().quit();
      }).detach();
  app.set_global(std::move(release));
  app.add_key_bindings({
      zuda::keymap::KeyBinding("cmd-q", xaction::Quit{}),
      zuda::keymap::KeyBinding("cmd-w", xaction::CloseWindow{}),
  });
  app.on_action<xaction::About>([](const xaction::About&, zuda::App& app) { about(app); });
  app.on_action<xaction::Quit>([](const xaction::Quit&, zuda::App& app) { quit(app); });
  app.on_action<xaction::CloseWindow>([](const xaction::CloseWindow&, zuda::App& app) { close_window(app); });
}

}  // namespace xapp
