#include "lomira_ai_chat/ai_chat/ai_chat_window.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "lomira_ai_chat/chat_app/app_config_state_json.h"
#include "lomira_ai_chat/chat_app/schedule_update_models.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/xai_chat/conversation_lists.h"
#include "lomira_ai_chat/xai_chat/conversation_operations.h"
#include "lomira_ai_chat/xai_chat/toaster.h"
#include "headless/resizable/resizable.h"
#include "lomira_ui/xsidebar/sidebar_resizable.h"
#include "lomira_ui/xsidebar/xnotify.h"
#include "xupdate/update_manager.h"
#include "xupdate/update_state.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/view.h"
#include "lomira_ui/components/toast.h"
#include "lomira_ui/xapp/app_config.h"
#include "lomira_ui/xkeychain/api_key.h"
#include "lomira_ui/xsyntax/syntax_theme_state.h"
#include "lomira_ui/xtheme/theme.h"
#include "lomira_ui/xtheme/theme_state.h"
#include "lomira_ui/xtoaster/app.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xstd/truncate.h"
#include "xruntime/spawn_runtime.h"
#include "xstd/type_id.h"
#include "xsystem/xtheme/theme_mode.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"
#include "zuda/components/div.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::ai_chat {
namespace {

using zuda::App;
using zuda::Context;
using zuda::future::Future;

constexpr std::string_view kAiChatWindowLogTarget = "lomira_ai_chat::ai_chat::ai_chat_window::ai_chat_window";

// Ends once the database opening has, with its error if it failed.
// Fails with what keeps the database from working - a failed opening, a
// damaged file, a file open for reading only - once the opening and its
// damage check have ended.
Future<xstd::Result<void>> database_opened() {
  auto trouble = co_await chat_db::MAIN_DB.trouble_once_checked();
  if (trouble) co_return xstd::fail(std::move(*trouble));
  co_return xstd::Result<void>();
}

// A toast that stays until the user closes it.
void show_lasting_toast(const zuda::Entity<xai_chat::Toaster>& toaster, std::string message, App& app) {
  XLOG_DEBUG_T(kAiChatWindowLogTarget, "toast: {}", xstd::log_preview(message));
  zuda::Entity<lomira_ui::components::Toast> toast = xai_chat::lasting_toast_entity(std::move(message), app);
  toaster.update(app, [&](xai_chat::Toaster& shown, Context<xai_chat::Toaster>& cx) {
    shown.add_toast_entity(std::move(toast), cx);
  });
}

// Waits for the database opening; a failed one becomes a toast.
Future<void> report_database_trouble(zuda::future::Task<xstd::Result<void>> opening, zuda::WeakEntity<AIChatWindow> window,
                                     zuda::WeakApp app) {
  xstd::Result<void> opened = co_await std::move(opening);
  if (opened) co_return;
  std::string message = opened.error().message();
  (void)app.update([&](zuda::AppManager& manager) {
    (void)window.update(manager.app(), [&](AIChatWindow& view, Context<AIChatWindow>& cx) {
      show_lasting_toast(view.state.read(cx.app()).toaster, std::move(message), cx.app());
    });
  });
}

// Waits for the providers' key reads and reports each reason a read failed
// once, with the number of providers it left without a key: a keyring that
// cannot be reached (or unlocked) fails every read alike. Each goes to the
// log and to a lasting toast, since those providers' models stay disabled
// until their keys are entered again. The store's errors never hold a key.
Future<void> report_unread_api_keys(std::vector<zuda::future::Task<xstd::Result<void>>> reads,
                                    zuda::Entity<xai_chat::Toaster> toaster, zuda::WeakApp app) {
  struct Failure {
    std::string reason;
    std::size_t providers;
  };
  std::vector<Failure> failures;
  for (zuda::future::Task<xstd::Result<void>>& read : reads) {
    const xstd::Result<void> done = co_await std::move(read);
    if (done) continue;
    const auto same = std::ranges::find(failures, done.error().message(), &Failure::reason);
    if (same == failures.end()) {
      failures.push_back({done.error().message(), 1});
    } else {
      ++same->providers;
    }
  }
  for (const Failure& failure : failures) {
    XLOG_ERROR("could not read the API keys of {} of {} providers from the keyring: {}", failure.providers,
               reads.size(), failure.reason);
    std::string message = fmt::format("The API keys of {} of {} providers could not be read from the keyring: {}",
                                      failure.providers, reads.size(), failure.reason);
    xlog::log_on_error(app.update(
        [&](zuda::AppManager& manager) { show_lasting_toast(toaster, std::move(message), manager.app()); }));
  }
}

// The window's bounds and display go to the configuration, which is written
// whole; the configuration entity is not notified (nothing draws it).
bool save_bounds(const zuda::Entity<chat_app::AppState>& app_state, zuda::window::Window& window, App& app) {
  const zuda::windowing::WindowBounds bounds = window.window_bounds();
  const std::optional<zuda::display::DisplayId> display_id = window.display_id();
  XLOG_DEBUG_T(kAiChatWindowLogTarget, "window_bounds={}, window_display_id={}", bounds.debug_text(),
               display_id ? fmt::format("Some({})", display_id->value) : std::string("None"));
  const chat_app::AppState& state = app_state.read(app);
  std::string bytes = state.app_config_state_entity.update(
      app, [&](chat_app::AppConfigState& record, Context<chat_app::AppConfigState>&) {
        record.ai_chat_window_bounds = bounds;
        record.ai_chat_window_display_id = display_id;
        return lomira_ui::xapp::app_config_bytes(record);
      });
  state.app_config_writer.write(app, std::move(bytes));
  return true;
}

// The window's appearance as the system reports it becomes the theme's
// system mode; the mode in effect (the user's choice may override it) goes
// to the code themes, whose observers switch the highlighter; the window
// redraws either way.
bool follow_appearance(const zuda::Entity<chat_app::AppState>& app_state, zuda::window::Window& window, App& app) {
  const chat_app::AppState& state = app_state.read(app);
  const zuda::Entity<lomira_ui::xsyntax::SyntaxThemeState> syntax_themes = state.syntax_theme_state_entity;
  const xsystem::xtheme::ThemeMode mode = state.theme_state_entity.update(
      app, [&](lomira_ui::xtheme::ThemeState& theme, Context<lomira_ui::xtheme::ThemeState>&) {
        theme.set_system_theme_mode_(xsystem::xtheme::system_theme_mode(window.appearance()));
        theme.change_theme_mode(app);
        return theme.theme_mode();
      });
  syntax_themes.update(app, [&](lomira_ui::xsyntax::SyntaxThemeState& themes,
                                Context<lomira_ui::xsyntax::SyntaxThemeState>& cx) {
    themes.set_theme_mode_(mode);
    cx.notify();
  });
  window.refresh();
  return true;
}

// One read per provider, each on its own: a provider whose key cannot be
// read keeps none and the others still get theirs.
void read_provider_api_keys(const zuda::Entity<chat_app::AppState>& app_state,
                            const zuda::Entity<xai_chat::Toaster>& toaster, App& app) {
  std::vector<zuda::future::Task<xstd::Result<void>>> reads;
  for (const ai::provider::ProviderEntity& provider : app_state.read(app).provider_vec_entity.entities(app)) {
    reads.push_back(lomira_ui::xkeychain::read_api_key(provider, app));
  }
  app.spawn([reads = std::move(reads), toaster](zuda::WeakApp weak) mutable {
       return report_unread_api_keys(std::move(reads), std::move(toaster), std::move(weak));
     })
      .detach();
}

// Deletes the temporary conversations an earlier run left once `lists`
// have loaded: a list read before the deletion and filled after it would
// bring back what the deletion took out of it (their bookmarks). A failed
// load is logged with `caller`, as a detached one is, and the deletion goes
// ahead.
Future<void> delete_temporary_conversations_after(std::vector<zuda::future::Task<xstd::Result<void>>> lists,
                                                  zuda::Entity<xai_chat::AIChatWindowState> state, zuda::WeakApp app,
                                                  xlog::Location caller) {
  for (zuda::future::Task<xstd::Result<void>>& list : lists) {
    const xstd::Result<void> loaded = co_await std::move(list);
    if (!loaded) xlog::log_error_with_caller(caller, xlog::error_report(loaded.error()));
  }
  xlog::log_on_error(
      app.update([&](zuda::AppManager& manager) { xai_chat::delete_temporary_conversations(state, manager.app()); }),
      caller);
}

// The loads and background work a new chat window starts, each detached.
void start_loads(const zuda::Entity<xai_chat::AIChatWindowState>& state,
                 const zuda::Entity<chat_app::AppState>& app_state, zuda::window::Window& window, App& app) {
  const auto here = xlog::Location::current();
  xupdate::schedule_update(app).detach_and_log_err(app);
  std::vector<zuda::future::Task<xstd::Result<void>>> lists;
  lists.push_back(xai_chat::read_conversation_preview_vec_entity(state, app));
  lists.push_back(xai_chat::read_bookmarked_message_vec_entity(state, app));
  xai_chat::read_prompt_vec_entity(app_state, app).detach_and_log_err(app);
  // The keys wait for the first frame, which does not show them: without a
  // session bus, reaching the keyring launches one from a fork of this whole
  // process, which stalls the interface thread while it draws.
  window.on_next_frame([app_state, toaster = state.read(app).toaster](zuda::window::Window& window, App&) {
    // This request presents the first drawing; the keys are read at the next.
    window.on_next_frame([app_state, toaster](zuda::window::Window&, App& app) {
      read_provider_api_keys(app_state, toaster, app);
    });
  });
  app.spawn([lists = std::move(lists), state, here](zuda::WeakApp weak) mutable {
       return delete_temporary_conversations_after(std::move(lists), state, std::move(weak), here);
     })
      .detach();
  const chat_app::AppState& shared = app_state.read(app);
  chat_app::schedule_update_models({shared.open_router_provider_entity, shared.ollama_provider_entity,
                                    shared.publicai_co_provider_entity, shared.lm_studio_provider_entity},
                                   app);
}

// The title bar's place in the column: the full width at its own height.
std::shared_ptr<const zuda::style::StyleRefinement> title_bar_box(geometry::Pixels height) {
  auto style = std::make_shared<zuda::style::StyleRefinement>();
  style->size.width = geometry::Length(geometry::relative(1.0f));
  style->size.height = geometry::Length(height);
  style->flex_shrink = 0.0f;
  return style;
}

}  // namespace

namespace xaction {

std::vector<zuda::keymap::KeyBinding> key_bindings() {
  std::vector<zuda::keymap::KeyBinding> bindings;
  bindings.emplace_back("cmd-n", NewConversation{});
  return bindings;
}

}  // namespace xaction

AIChatWindow AIChatWindow::create(zuda::Entity<chat_app::AppState> app_state, zuda::window::Window& window,
                                  Context<AIChatWindow>& cx) {
  App& app = cx.app();
  const zuda::AnyWindowHandle handle = window.handle();
  app_state.update(app, [&](chat_app::AppState& state, Context<chat_app::AppState>&) {
    state.ai_chat_window_handle = handle;
  });

  zuda::Entity<xai_chat::AIChatWindowState> state =
      xai_chat::new_window_state(app_state.read(app).app_config_state_entity, window, app);
  const xai_chat::AIChatWindowState& shown = state.read(app);
  const zuda::Entity<geometry::Pixels> sidebar_width = shown.sidebar_width;
  const auto panels = shown.app_window_resizable_group;
  const zuda::Entity<xai_chat::Toaster> toaster = shown.toaster;
  AIChatWindow view{
      .title_bar = app.new_entity<ai_chat_title_bar::AIChatTitleBar>([&](auto&) {
        return ai_chat_title_bar::AIChatTitleBar{.state = state, .app_state = app_state};
      }),
      .sidebar = app.new_entity<ai_chat_sidebar::AIChatSidebar>([&](Context<ai_chat_sidebar::AIChatSidebar>& sidebar) {
        return ai_chat_sidebar::AIChatSidebar::new_(state, app_state, window, sidebar);
      }),
      .content = app.new_entity<ai_chat_content::AIChatContent>([&](Context<ai_chat_content::AIChatContent>& content) {
        return ai_chat_content::AIChatContent::new_(state, app_state, window, content);
      }),
      .state = state,
      .app_state = app_state,
      .subscriptions = {},
  };
  start_loads(state, app_state, window, app);

  cx.spawn([opening = xruntime::spawn_runtime(app, database_opened())](zuda::WeakEntity<AIChatWindow> window,
                                                                       zuda::WeakApp app) mutable {
      return report_database_trouble(std::move(opening), std::move(window), std::move(app));
    }).detach();

  // The window opens in the appearance it has now, then follows it.
  follow_appearance(app_state, window, app);
  view.subscriptions.push_back(window.on_bounds_change(
      [app_state](zuda::window::Window& window, App& app) { return save_bounds(app_state, window, app); }));
  view.subscriptions.push_back(window.on_window_appearance_change(
      [app_state](zuda::window::Window& window, App& app) { return follow_appearance(app_state, window, app); }));
  view.subscriptions.push_back(lomira_ui::xsidebar::on_notify_sidebar_resizable_event(panels, sidebar_width, app));
  // The width goes to the file as the user drags, through the writer that
  // keeps only the newest record waiting, as the bounds do.
  view.subscriptions.push_back(cx.on_notify_entity(
      sidebar_width, [config = app_state.read(app).app_config_state_entity,
                      writer = app_state.read(app).app_config_writer](
                         AIChatWindow&, const zuda::Entity<geometry::Pixels>& width, Context<AIChatWindow>& cx) {
        const float value = width.read(cx.app()).value;
        std::string bytes =
            config.update(cx.app(), [value](chat_app::AppConfigState& record, Context<chat_app::AppConfigState>&) {
              record.ai_chat_sidebar_width = value;
              return lomira_ui::xapp::app_config_bytes(record);
            });
        writer.write(cx.app(), std::move(bytes));
      }));
  view.subscriptions.push_back(cx.on_notify_entity(
      app_state.read(app).update_state_entity,
      [toaster](AIChatWindow&, const zuda::Entity<xupdate::UpdateState>& updater,
                                Context<AIChatWindow>& cx) {
        if (const auto* installed = std::get_if<xupdate::Updated>(&updater.read(cx.app()).status())) {
          lomira_ui::xtoaster::toast_app_update(installed->version, toaster, cx.app());
        }
      }));
  view.subscriptions.push_back(app.on_window_handle_close(
      handle, app_state,
      [](chat_app::AppState& state, Context<chat_app::AppState>&) { state.ai_chat_window_handle.reset(); }));
  return view;
}

zuda::element::AnyElement AIChatWindow::render(zuda::window::Window& window, Context<AIChatWindow>& cx) {
  App& app = cx.app();
  const auto& theme = app.global<lomira_ui::xtheme::Theme>();
  const xai_chat::AIChatWindowState& shown = state.read(app);
  const auto panels = shown.app_window_resizable_group;
  const auto animator = shown.sidebar_animator;
  const auto toaster = shown.toaster;

  // The sidebar fills its panel and replays while nothing it shows changed.
  static const auto filling = [] {
    auto style = std::make_shared<zuda::style::StyleRefinement>();
    style->size.width = style->size.height = geometry::Length(geometry::relative(1.0f));
    return std::shared_ptr<const zuda::style::StyleRefinement>(std::move(style));
  }();
  lomira_ui::xsidebar::SidebarResizable panes =
      lomira_ui::xsidebar::sidebar_resizable(
          panels, zuda::element::into_any_element(zuda::element::AnyView(sidebar).cached(filling)))
          .add_content_resizable(headless::resizable::resizable().child(zuda::element::AnyView(content)));
  animator.update(app, [&](lomira_ui::xsidebar::SidebarAnimator& sliding, Context<lomira_ui::xsidebar::SidebarAnimator>&) {
    sliding.element = std::move(panes);
  });

  zuda::components::Div root = zuda::components::div().size_full().bg(theme.content_bg());
  root.interactivity().element_id = zuda::element::ElementId(xstd::SharedString("AIChatWindow"));
  root.style().position = xlayout::Position::Relative;
  root.style().display = xlayout::Display::Flex;
  root.style().flex_direction = xlayout::FlexDirection::Column;
  // On the window's root node rather than this view's: every focus path ends
  // there, and while nothing is focused (at opening, or once the focused
  // control is no longer drawn) the keys go to the root alone.
  window.on_root_action(
      xstd::TypeId::of<xaction::NewConversation>(),
      [weak = cx.weak_entity()](const zuda::action::Action&, zuda::dispatch::DispatchPhase phase,
                                zuda::window::Window&, App& app) {
        if (!zuda::dispatch::is_bubble(phase)) return;
        (void)weak.update(app, [](AIChatWindow& view, Context<AIChatWindow>& cx) {
          XLOG_INFO_T(kAiChatWindowLogTarget, "new conversation");
          ai_chat_title_bar::start_new_conversation(view.state, cx.app());
        });
      });
  // The title bar replays while nothing it reads was notified: a caret
  // blink or a streamed piece leaves it as drawn. What it reads of the
  // window (active state, maximized, scale, platform style) changes only
  // with a refresh of the whole window, which renders it again.
  root.child_(zuda::element::AnyView(title_bar).cached(title_bar_box(shown.title_bar_height)));
  root.child_(zuda::element::AnyView(animator));
  root.child_(zuda::element::AnyView(toaster));
  return zuda::element::into_any_element(std::move(root));
}

zuda::Entity<AIChatWindow> ai_chat_window_entity(zuda::Entity<chat_app::AppState> app_state,
                                                 zuda::window::Window& window, App& app) {
  return app.new_entity<AIChatWindow>(
      [&](Context<AIChatWindow>& cx) { return AIChatWindow::create(std::move(app_state), window, cx); });
}

}  // namespace lomira_ai_chat::ai_chat
