/*
 * Brings the application up: it creates the shared state, initialises the services and interface
 * libraries, registers the globals, and opens the main window. The saved window place is read from
 * the configuration early and used near the end. The globals are set before the window is made,
 * because views read them while rendering. Opening the database is put off until the first frame
 * has been shown, and a release of free heap memory follows once start-up has settled. If no
 * window can be opened, the database is opened right away and the error goes back to the caller.
 */
#include "lomira_ai_chat/start_up.h"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "headless/xinit/init.h"
#include "http_client/app_client.h"
#include "lomira_ai_chat/ai_chat/ai_chat_window.h"
#include "lomira_ai_chat/ai_chat/conversation_input_section/conversation_input_section.h"
#include "lomira_ai_chat/ai_chat/new_conversation_input_section/new_conversation_input_section.h"
#include "lomira_ai_chat/app_asset_manager.h"
#include "lomira_ai_chat/chat_app/app_config_state_json.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/heap_policy.h"
#include "lomira_ai_chat/paths.h"
#include "lomira_ai_chat/xapp/init.h"
#include "lomira_ui/rich_text/files_folder.h"
#include "lomira_ui/window_root.h"
#include "lomira_ui/xapp/app_config.h"
#include "lomira_ui/xinit/init.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "stream_http_client/stream_http_client.h"
#include "syntax/syntax_asset_manager.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "xapp/app_release.h"
#include "xapp/xapp.h"
#include "xkeychain/keychain.h"
#include "xlog/fatal.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xruntime/runtime.h"
#include "xsystem/xwindow/placement.h"
#include "xupdate/update_manager.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"
#include "zuda/components/window_root.h"
#include "zuda/future/future.h"
#include "zuda/menu/menu.h"
#include "zuda/window/window_builder.h"

namespace lomira_ai_chat {
namespace {

using zuda::App;
using zuda::menu::Menu;
using zuda::menu::MenuItem;

// The same target is used to test the log level and to write the message, so the two cannot
// disagree.
constexpr std::string_view kStartUpLogTarget = "lomira_ai_chat";
constexpr std::string_view kAppName = "Lomira AI Chat";
// Used only when no bounds were saved. It has to stay at or above the minimum below: now 900 by
// 576 against 800 by 200.
constexpr geometry::Size<geometry::Pixels> kDefaultWindowSize{geometry::px(900.0f), geometry::px(576.0f)};
constexpr geometry::Size<geometry::Pixels> kMinWindowSize{geometry::px(800.0f), geometry::px(200.0f)};

// The first menu bears the app's name because macOS treats the first one as the application menu.
// Each menu is pushed empty and then filled through back(), so the push has to come before its
// items.
std::vector<Menu> app_menus() {
  std::vector<Menu> menus;
  menus.push_back(Menu{.name = xstd::SharedString(kAppName), .items = {}});
  menus.back().extend_items_({
      MenuItem::action("About Lomira AI Chat\u2026", ::xapp::xaction::About{}),
      MenuItem::separator(),
      MenuItem::system_menu("Services"),
      MenuItem::separator(),
      MenuItem::action("Quit", ::xapp::xaction::Quit{}),
  });
  menus.push_back(Menu{.name = "File", .items = {}});
  menus.back().extend_items_({MenuItem::action("Close Window", ::xapp::xaction::CloseWindow{})});
  menus.push_back(Menu{.name = "Window", .items = {}});
  return menus;
}

// Where the main window opens: where it last was, else centred on the
// primary display.
struct MainWindowPlace {
  zuda::windowing::WindowBounds bounds;
  // Empty when the configuration holds no display; the window builder then receives it empty as
  // well.
  std::optional<zuda::display::DisplayId> display_id;
};

// Only describes the window; manager.new_window opens it. The closure owns its app_state handle,
// so the builder can be returned and run after this function has ended.
zuda::window::WindowBuilder main_window(zuda::Entity<chat_app::AppState> app_state, MainWindowPlace place) {
  zuda::windowing::TitleBarBuilder title_bar =
      zuda::windowing::transparent_title_bar_builder().set_traffic_light_position(
          {geometry::px(16.0f), geometry::px(16.0f)});
  title_bar.title = xstd::SharedString(kAppName);
  return zuda::window::WindowBuilder(
             xstd::TypeId::of<zuda::components::WindowRoot>(),
             [app_state = std::move(app_state)](zuda::window::Window& window, App& app) -> zuda::element::AnyView {
               auto chat_window = ai_chat::ai_chat_window_entity(app_state, window, app);
               return lomira_ui::window_root_entity("IBM Plex Sans", zuda::element::AnyView(std::move(chat_window)),
                                                    window, app);
             })
      .set_window_bounds(place.bounds)
      .set_display_id(place.display_id)
      .set_title_bar_builder(std::move(title_bar))
      .set_min_window_size(kMinWindowSize)
      .set_app_id(xstd::SharedString(chat_app::kAppId));
}

// From the first frame until start-up's work is done: the database opened,
// the keys read, the first model lists asked for (at 1 s).
constexpr std::chrono::seconds kStartUpSettles(2);

// Wraps the plain call in a future, which is the form that the executor's spawn takes.
zuda::future::Future<void> released_free_heap() {
  release_free_heap();
  co_return;
}

// Off the main thread: the walk through the heaps takes milliseconds.
zuda::future::Future<void> release_heap_once_settled(zuda::WeakApp app) {
  // The wait holds only a weak reference to the app. Waiting in the background does not move the
  // rest of this coroutine there, so the heap walk is spawned on the background executor
  // explicitly.
  co_await app.background_executor().timer(kStartUpSettles);
  co_await app.background_executor().spawn(released_free_heap());
}

// The database opening starts once the window has presented its first
// frame: creating a new file syncs it to disk, and a file system busy with
// that sync can hold the drawing of the first frame for as long. Nothing
// shown first needs the database; what reads it waits for the opening.
void open_database_after_first_frame(const xstd::Result<zuda::AnyWindowHandle>& window, zuda::AppManager& manager) {
  if (window) {
    // The result tells whether the callback could be registered, not whether the database has been
    // opened.
    const auto waiting = manager.update_window(*window, [](zuda::window::Window& shown, App&) {
      // This request draws and presents the first frame; the next one comes
      // after it.
      shown.on_next_frame([](zuda::window::Window& drawn, App&) {
        drawn.on_next_frame([](zuda::window::Window&, App& app) {
          chat_db::init(app);
          // The two seconds are counted from here, after chat_db::init has been called. Detaching
          // lets the task run to its end although nobody keeps it.
          app.spawn([](zuda::WeakApp weak) { return release_heap_once_settled(std::move(weak)); }).detach();
        });
      });
    });
    // Returning here keeps chat_db::init from being called twice: either the frame callback calls
    // it or the line at the end does.
    if (waiting) return;
  }
  // Without a window, or with one that could not be updated, there is no frame to wait for, so the
  // database is opened at once.
  chat_db::init(manager.app());
}

}  // namespace

xstd::Result<zuda::AnyWindowHandle> start_up(zuda::AppManager& manager) {
  App& app = manager.app();

  xruntime::init(app);
  // One client is shared by the app state, the update service and the http_client global, so the
  // timeout of 300 seconds, or five minutes, applies to the requests of all three.
  auto http_client = std::make_shared<stream_http_client::StreamHttpClient>(
      stream_http_client::StreamHttpClient::new_from_timeout(std::chrono::seconds(300)));

  const zuda::Entity<chat_app::AppState> app_state = chat_app::app_state_entity(http_client, app);
  const chat_app::AppState& state = app_state.read(app);
  const zuda::Entity<xupdate::UpdateState> update_state = state.update_state_entity;
  const chat_app::AppConfigState& config = state.app_config_state_entity.read(app);
  // The bounds and the display are copied out now, because config refers into the app's state and
  // the calls below go on changing the app before the window's place is worked out.
  const std::optional<zuda::windowing::WindowBounds> saved_bounds = config.ai_chat_window_bounds;
  const std::optional<zuda::display::DisplayId> saved_display = config.ai_chat_window_display_id;
  // The level is tested first so that the configuration is not serialised when debug messages are
  // off.
  if (xlog::enabled(xlog::Level::Debug, kStartUpLogTarget)) {
    XLOG_DEBUG_T(kStartUpLogTarget, "app_config_state={}", lomira_ui::xapp::app_config_bytes(config));
  }

  syntax::SyntaxManager syntax_manager = syntax::SyntaxManager::make(syntax::light_syntax_theme());

  radix_themes::xtheme::Theme radix_theme = radix_themes::xtheme::Theme().set_radius(xsystem::xtheme::Radius::medium());
  quillet_ui::xtheme::Theme quillet_theme = quillet_ui::xtheme::Theme().set_density(0);
  // The kit theme is built from the other two, so this must come before they are moved into the
  // app's globals below.
  lomira_ui::xtheme::Theme kit_theme(lomira_ui::xtheme::ThemeVariant::Radix, radix_theme, quillet_theme);

  xupdate::init(update_state, http_client, app);
  xkeychain::init("lomira-ai-chat", app);
  ::xapp::init(::xapp::AppRelease::current(), app);

  // A failure of either asset manager is fatal, whereas a missing files folder or a window that
  // fails to open is logged and start-up goes on.
  if (!syntax::syntax_asset_manager::init(app)) xlog::fatal("syntax asset manager should init");
  headless::xinit::init(app);
  lomira_ui::xinit::init(manager);
  if (!app_asset_manager::init(app)) xlog::fatal("app asset manager should init");

  // This is not the ::xapp::init called above. Inside this namespace the plain name finds the
  // nested xapp first, and the leading colons above select the global one.
  xapp::init(app);
  ai_chat::new_conversation_input_section::xaction::init(app);
  ai_chat::conversation_input_section::xaction::init(app);

  manager.set_menus(app_menus());

  app.set_asset_manager(std::make_shared<AppAssetManager>());
  http_client::init(app, http_client);
  // The themes have to be in place before the window opens: a view that renders, such as the
  // prompts section, asks the app for the global theme. They are moved, so the local variables
  // must not be used after this.
  app.set_global(std::move(radix_theme));
  app.set_global(std::move(quillet_theme));
  app.set_global(std::move(kit_theme));
  app.set_global(std::move(syntax_manager));
  // Without the folder, pictures in messages stay empty; the database,
  // beside it, tells the user in the window.
  if (auto files_dir = FILES_DIR()) {
    lomira_ui::rich_text::init_files_folder(*std::move(files_dir), app);
  } else {
    xlog::log_error_with_caller(xlog::Location::current(), files_dir.error().report());
    // The files folder is registered on this path too, with a path built from the data directory,
    // so code that asks for it finds a value either way.
    lomira_ui::rich_text::init_files_folder(DATA_DIR() / "files", app);
  }

  manager.activate(true);
  // A saved place wins over the default. The argument of value_or is evaluated in both cases, so
  // the centred bounds are computed even when they are not used.
  const MainWindowPlace place{
      .bounds = saved_bounds.value_or(xsystem::xwindow::display_centered_bounds(app.primary_display(),
                                                                                kDefaultWindowSize)),
      .display_id = saved_display,
  };
  auto window = manager.new_window(main_window(app_state, place));
  // The error is logged here and also returned. The next call takes the result in either case,
  // because the database is opened with or without a window.
  if (!window) xlog::log_error_with_caller(xlog::Location::current(), window.error().report());
  open_database_after_first_frame(window, manager);
  return window;
}

}  // namespace lomira_ai_chat
