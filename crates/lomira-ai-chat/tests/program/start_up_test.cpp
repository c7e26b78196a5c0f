#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/paths.h"
#include "lomira_ai_chat/start_up.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_runner.h"
#include "zuda/app/weak_app.h"
#include "zuda/future/future.h"
#include "zuda/testing/element_locator.h"
#include "zuda/keymap/key_binding_context_predicate.h"
#include "zuda/keymap/keymap.h"
#include "zuda/menu/menu.h"
#include "zuda/testing/test_platform.h"
#include "zuda/util/borrow_cell.h"
#include "zuda_x11/linux_platform.h"
#include "zuda_x11/testing/x_server.h"
#include "zuda_x11/testing/xtest_input.h"

namespace lomira_ai_chat::tests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// "ctrl-q action::Quit" for a binding without context; its context in
// parentheses after a binding with one.
std::vector<std::string> app_bindings(const zuda::keymap::Keymap& keymap) {
  std::vector<std::string> lines;
  for (const zuda::keymap::KeyBinding& binding : keymap.bindings()) {
    const std::string_view action = binding.action().name();
    if (action != "action::Quit" && action != "action::CloseWindow" && action != "ai_chat_window::NewConversation" &&
        action != "new_conversation_input::Send" && action != "conversation_input::Send") {
      continue;
    }
    std::string line;
    for (const auto& keystroke : binding.keystrokes()) {
      line += keystroke.modifiers.control ? "ctrl-" : "";
      line += keystroke.modifiers.platform ? "cmd-" : "";
      line += keystroke.key;
    }
    line += " " + std::string(action);
    if (binding.predicate() != nullptr) {
      const auto* context = std::get_if<zuda::keymap::KeyBindingContextPredicate::Identifier>(&binding.predicate()->node());
      line += " (" + (context != nullptr ? context->name.to_string() : std::string("?")) + ")";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// One line per item: "About …", "-" for a separator, "[Services]" for a
// system menu.
std::vector<std::string> menu_lines(const zuda::menu::OwnedMenu& menu) {
  std::vector<std::string> lines{"# " + menu.name.to_string()};
  for (const zuda::menu::OwnedMenuItem& item : menu.items) {
    std::visit(
        [&](const auto& kind) {
          using Kind = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<Kind, zuda::menu::OwnedMenuItem::Separator>) {
            lines.emplace_back("-");
          } else if constexpr (std::is_same_v<Kind, zuda::menu::OwnedMenuItem::SystemMenu>) {
            lines.push_back("[" + kind.name.to_string() + "]");
          } else if constexpr (std::is_same_v<Kind, zuda::menu::OwnedMenuItem::Action>) {
            lines.push_back(kind.name + " -> " + std::string(kind.action->name()));
          } else {
            lines.push_back("submenu " + kind.menu.name.to_string());
          }
        },
        item.kind());
  }
  return lines;
}

TEST(StartUp, BindsTheApplicationsKeysAndHandsThePlatformItsMenus) {
  zuda_x11::testing::x_server();
  auto opened = zuda_x11::LinuxPlatform::open({.data_folder = DATA_DIR()});
  ASSERT_TRUE(opened) << opened.error().report();
  const std::shared_ptr<zuda_x11::LinuxPlatform> platform = *std::move(opened);
  const zuda::app::AppRunner runner(platform);

  std::vector<std::string> bindings;
  std::vector<std::vector<std::string>> menus;
  bool window_opened = false;
  runner.run([&](zuda::AppManager& manager) {
    window_opened = start_up(manager).has_value();
    bindings = app_bindings(*manager.app().keymap()->borrow());
    for (const zuda::menu::OwnedMenu& menu : platform->get_menus().value_or(std::vector<zuda::menu::OwnedMenu>{})) {
      menus.push_back(menu_lines(menu));
    }
    manager.app().quit();
  });

  EXPECT_TRUE(window_opened);
  EXPECT_THAT(bindings, ElementsAre("ctrl-q action::Quit", "ctrl-w action::CloseWindow",
                                    "ctrl-n ai_chat_window::NewConversation",
                                    "enter new_conversation_input::Send (NewConversationInput)",
                                    "enter conversation_input::Send (ConversationInput)"));
  EXPECT_THAT(menus, ElementsAre(ElementsAre("# Lomira AI Chat", "About Lomira AI Chat\u2026 -> action::About", "-",
                                             "[Services]", "-", "Quit -> action::Quit"),
                                 ElementsAre("# File", "Close Window -> action::CloseWindow"),
                                 ElementsAre("# Window")));
}

// A program whose main window cannot open could not be reached, nor quit:
// the routine logs why and hands the error back, so the entry can end.
TEST(StartUp, AMainWindowThatCannotOpenIsLoggedAndReported) {
  const auto platform = std::make_shared<zuda::testing::TestPlatform>();
  platform->fail_next_window(xstd::Error("no room for a window"));
  const zuda::app::AppRunner runner(platform);
  std::optional<xstd::Result<zuda::AnyWindowHandle>> started;
  ::testing::internal::CaptureStderr();
  runner.run([&](zuda::AppManager& manager) { started = start_up(manager); });
  const std::string log = ::testing::internal::GetCapturedStderr();

  ASSERT_TRUE(started.has_value());
  ASSERT_FALSE(started->has_value());
  EXPECT_THAT(started->error().report(), HasSubstr("no room for a window"));
  EXPECT_THAT(log, HasSubstr("crates/lomira-ai-chat/src/start_up.cpp"));
  EXPECT_THAT(log, HasSubstr("ERROR - "));
  EXPECT_THAT(log, HasSubstr("no room for a window"));
}

// ---- A slow database ------------------------------------------------------

// SQLite's own file system, except that opening the chat database's file
// waits until the test releases it: a database that takes as long as the
// test likes to open, migrate and seed, stuck before its first byte is read.
// Every member is trivially destructible, so connections that outlive the
// test's body still find the file system at the process's exit.
struct HeldOpening {
  sqlite3_vfs vfs{};
  sqlite3_vfs* own = nullptr;
  // An opening has reached the file and waits.
  std::atomic<bool> reached{false};
  std::atomic<bool> released{false};
};
constinit HeldOpening held_opening;

int open_held(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto& held = *static_cast<HeldOpening*>(vfs->pAppData);
  if (name != nullptr && (flags & SQLITE_OPEN_MAIN_DB) != 0 && std::string_view(name).ends_with("main.sqlite")) {
    held.reached = true;
    held.released.wait(false);
  }
  return held.own->xOpen(held.own, name, file, flags, out_flags);
}

// From here on, the process's database openings are held (see above).
void hold_database_openings() {
  held_opening.own = sqlite3_vfs_find(nullptr);
  held_opening.vfs = *held_opening.own;
  held_opening.vfs.zName = "held-opening";
  held_opening.vfs.pAppData = &held_opening;
  held_opening.vfs.xOpen = open_held;
  ASSERT_EQ(sqlite3_vfs_register(&held_opening.vfs, 1), SQLITE_OK);
}

void release_database_openings() {
  held_opening.released = true;
  held_opening.released.notify_all();
}

// In a child: the database made and migrated in the data folder it
// inherits, as an earlier session of the program left it.
TEST(StartUp, DISABLED_MakesTheDatabase) {
  xruntime::testing::LoopApp app;
  app.update([](zuda::App& a) { chat_db::init(a); });
  const auto opened = app.wait([]() -> zuda::future::Future<bool> {
    auto pool = co_await chat_db::MAIN_DB;
    co_return pool.has_value();
  }());
  ASSERT_TRUE(opened);
  app.wait(chat_db::close_main_db());
}

// What the test saw of the start.
struct StartSeen {
  bool welcome_while_held = false;
  bool conversations_shown = false;
};

using Clock = std::chrono::steady_clock;

// Whether the window's last drawn frame holds an element whose id path ends
// with `ids`.
bool window_shows(const zuda::WeakApp& app, zuda::AnyWindowHandle window, zuda::testing::IdPath ids) {
  const auto shown = app.update_window(window, [&](zuda::window::Window& drawn, zuda::App&) {
    return zuda::testing::element_count(drawn, ids) > 0;
  });
  return shown && *shown;
}

// Waits, a round of the main loop at a time, until `holds`; false once
// `deadline` passes first.
zuda::future::Future<bool> wait_until(zuda::WeakApp app, std::function<bool()> holds, Clock::time_point deadline) {
  while (!holds()) {
    if (Clock::now() >= deadline) co_return false;
    co_await app.background_executor().timer(std::chrono::milliseconds(1));
  }
  co_return true;
}

// Serves the start: waits until the database's opening is held and the
// window shows the welcome page, releases the opening, opens the sidebar as
// a click would and waits until both stored conversations are listed in it;
// then quits, also when a wait passes its bound.
zuda::future::Future<void> follow_the_start(zuda::WeakApp app, zuda::AnyWindowHandle window, StartSeen* seen) {
  using zuda::element::ElementId;
  const auto deadline = Clock::now() + xruntime::testing::kHang;
  if (co_await wait_until(
          app, [&] { return held_opening.reached.load() && window_shows(app, window, {"WelcomeSection"}); }, deadline)) {
    seen->welcome_while_held = !held_opening.released.load();
    release_database_openings();

    const auto sidebar_button = app.update_window(window, [](zuda::window::Window& shown, zuda::App&) {
      const auto on_screen = shown.window_bounds().bounds().origin;
      const auto button = zuda::testing::element_bounds(shown, {"Sidebar"});
      return button ? std::optional(geometry::Point<geometry::Pixels>{
                          on_screen.x + button->origin.x + button->size.width * 0.5f,
                          on_screen.y + button->origin.y + button->size.height * 0.5f})
                    : std::nullopt;
    });
    if (sidebar_button && *sidebar_button) {
      zuda_x11::testing::XTestInput input;
      input.move_pointer(static_cast<int>((*sidebar_button)->x.value), static_cast<int>((*sidebar_button)->y.value));
      input.click(1);
      const auto listed = [&](std::size_t id) {
        return window_shows(app, window, {ElementId("ConversationPreviewButton-" + std::to_string(id)), id});
      };
      seen->conversations_shown = co_await wait_until(app, [&] { return listed(1) && listed(2); }, deadline);
    }
  }
  release_database_openings();
  (void)app.update([](zuda::AppManager& manager) { manager.app().quit(); });
}

// The window's first frame does not wait for the database: with its opening
// held, the welcome page is drawn; once released, what the database holds
// reaches the window.
TEST(StartUp, TheWelcomePageIsDrawnWhileTheDatabaseOpensAndTheStoredConversationsFollow) {
  const lomira_ai_chat::testing::DataHome home;
  auto made = lomira_ai_chat::testing::ProgramRun::start_suite_case("StartUp.DISABLED_MakesTheDatabase", {});
  ASSERT_EQ(made.wait(), 0) << made.output();
  lomira_ai_chat::testing::execute_sql(
      lomira_ai_chat::testing::app_database_file(),
      "INSERT INTO conversations (id, name, provider_id, is_pinned, is_temporary) "
      "VALUES (1, 'First kept', 'openai', 0, 0), (2, 'Second kept', 'openai', 0, 0)");
  hold_database_openings();

  zuda_x11::testing::x_server();
  auto opened = zuda_x11::LinuxPlatform::open({.data_folder = DATA_DIR()});
  ASSERT_TRUE(opened) << opened.error().report();
  const std::shared_ptr<zuda_x11::LinuxPlatform> platform = *std::move(opened);
  const zuda::app::AppRunner runner(platform);
  // A start that waited for the database would never draw while it is held:
  // past the bound the opening goes on, so such a start fails the test
  // instead of hanging it.
  const std::jthread bound([](const std::stop_token& stop) {
    std::mutex lock;
    std::condition_variable_any never;
    std::unique_lock waiting(lock);
    (void)never.wait_for(waiting, stop, xruntime::testing::kHang, [] { return false; });
    release_database_openings();
  });
  StartSeen seen;
  runner.run([&](zuda::AppManager& manager) {
    const auto window = start_up(manager);
    if (!window) {
      release_database_openings();
      manager.app().quit();
      return;
    }
    manager.app()
        .spawn([window = *window, seen = &seen](zuda::WeakApp app) {
          return follow_the_start(std::move(app), window, seen);
        })
        .detach();
  });

  EXPECT_TRUE(seen.welcome_while_held) << "the welcome page drawn while the database's opening was held";
  EXPECT_TRUE(seen.conversations_shown) << "the stored conversations listed in the sidebar once it opened";
}

}  // namespace
}  // namespace lomira_ai_chat::tests
