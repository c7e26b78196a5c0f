// The App's platform services and lifecycle: thin forwards to the platform.

#include "xlog/fatal.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/platform/platform.h"
#include "zuda/svg/svg_renderer.h"

namespace zuda::app {

// The one check for a missing platform: the forwards below go through here, so an App made without
// one stops with a message instead of dereferencing null.
platform::Platform& App::platform() const {
  if (!platform_) xlog::fatal("the application was made without a platform");
  return *platform_;
}

// Relies on the text system being set whenever a platform is; the platform() call is there only
// for its fatal stop.
const std::shared_ptr<text_system::TextSystem>& App::text_system() const {
  if (!text_system_) platform();  // stops: no platform, no text system
  return text_system_;
}

// Don't keep the reference across a layout change, because keyboard_layout_changed() replaces the
// object behind it.
const platform::PlatformKeyboardLayout& App::keyboard_layout() const {
  if (!keyboard_layout_) platform();  // stops: no platform, no layout
  return *keyboard_layout_;
}

// The renderer holds the asset manager it was built with, so it is rebuilt here; otherwise SVGs
// would still load through the previous one.
void App::set_asset_manager(std::shared_ptr<asset::AssetManager> asset_manager) {
  asset_manager_ = std::move(asset_manager);
  svg_renderer_ = std::make_shared<const svg::SvgRenderer>(asset_manager_);
}

void App::write_to_clipboard(clipboard::ClipboardItem item) { platform().write_to_clipboard(std::move(item)); }

std::optional<clipboard::ClipboardItem> App::read_from_clipboard() { return platform().read_from_clipboard(); }

void App::write_to_primary(clipboard::ClipboardItem item) { platform().write_to_primary(std::move(item)); }

std::optional<clipboard::ClipboardItem> App::read_from_primary() { return platform().read_from_primary(); }

future::Task<xstd::Result<void>> App::write_credentials(std::string url, std::string username,
                                                        std::vector<std::uint8_t> password) {
  return platform().write_credentials(std::move(url), std::move(username), std::move(password));
}

future::Task<xstd::Result<std::optional<platform::Credentials>>> App::read_credentials(std::string url) {
  return platform().read_credentials(std::move(url));
}

future::Task<xstd::Result<void>> App::delete_credentials(std::string url) {
  return platform().delete_credentials(std::move(url));
}

std::shared_ptr<platform::PlatformDisplay> App::primary_display() const { return platform().primary_display(); }

void App::open_url(std::string_view url) { platform().open_url(url); }

geometry::Point<geometry::Pixels> App::mouse_position() const { return platform().mouse_position(); }

xstd::Result<std::filesystem::path> App::app_path() const { return platform().app_path(); }

future::Task<platform::PathPromptAnswer> App::prompt_for_paths(platform::PathPromptOptions options) {
  return platform().prompt_for_paths(std::move(options));
}

subscription::Subscription App::on_keyboard_layout_change(KeyboardLayoutObserver observer) {
  return insert_active(keyboard_layout_observers_, std::move(observer));
}

// The new layout is stored before the observers run, so one that calls keyboard_layout() already
// sees it. Each observer's bool result goes to retain(), which decides by it whether the observer
// stays registered.
void App::keyboard_layout_changed() {
  keyboard_layout_ = platform().keyboard_layout();
  keyboard_layout_observers_.retain(NoKey{}, [&](KeyboardLayoutObserver& observer) { return observer(*this); });
}

// Only passes the request on; the quit observers are run by take_quit_futures(), not here.
void App::quit() { platform().quit(); }

subscription::Subscription App::on_app_quit(QuitObserver observer) {
  return insert_active(quit_observers_, std::move(observer));
}

// Takes the observers out of the set before calling them, so a second call doesn't run the same
// ones again. The futures are collected, not awaited: the caller has to drive them to completion.
std::vector<future::Future<void>> App::take_quit_futures(AppManager& manager) {
  std::vector<future::Future<void>> futures;
  for (QuitObserver& observer : quit_observers_.remove(NoKey{})) futures.push_back(observer(manager));
  return futures;
}

// Observers run before the platform is asked to restart, so a restart path set by one of them is
// still picked up. The exchange clears the path, so it serves one restart and doesn't leak into a
// later one.
void App::restart() {
  restart_observers_.retain(NoKey{}, [&](RestartObserver& observer) { return observer(*this); });
  platform().restart(std::exchange(restart_path_, std::nullopt));
}

subscription::Subscription App::on_app_restart(RestartObserver observer) {
  return insert_active(restart_observers_, std::move(observer));
}

}  // namespace zuda::app
