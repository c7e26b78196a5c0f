/*
 * Checks the channel texts, the About message and the three application commands on a test
 * platform. AppFixture creates the application and runs init before a window opens; tests then
 * open windows and trigger commands by keystroke or by a simulated menu action. Outcomes are read
 * from the window count, the platform's quit requests, the prompts each window was asked to show,
 * and the captured log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xapp/xapp.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/keyboard/key_event.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

namespace xapp {
namespace {

using ::testing::ElementsAre;
using zuda::AppManager;
using zuda::windowing::AnyWindowHandle;
using zuda::window::Window;

TEST(AppChannel, ParsesOnlyItsOwnDisplayText) {
  struct Case {
    std::string_view text;
    std::optional<AppChannel> channel;
  };
  // The rejected texts cover wrong letter case, empty text and a trailing space: nothing is
  // trimmed or folded.
  for (const Case& c : {Case{"STABLE", AppChannel::Stable}, Case{"BETA", AppChannel::Beta},
                        Case{"stable", std::nullopt}, Case{"Beta", std::nullopt}, Case{"", std::nullopt},
                        Case{"STABLE ", std::nullopt}}) {
    EXPECT_EQ(parse_app_channel(c.text), c.channel) << c.text;
  }
  // Each channel survives the way to text and back.
  for (const AppChannel channel : {AppChannel::Stable, AppChannel::Beta}) {
    EXPECT_EQ(parse_app_channel(to_string(channel)), channel);
  }
  EXPECT_TRUE(is_stable(AppChannel::Stable));
  EXPECT_FALSE(is_stable(AppChannel::Beta));
}

TEST(AppRelease, AboutNamesTheReleaseOfThisBuild) {
  EXPECT_EQ(about_message(AppRelease::current()), "Lomira AI Chat STABLE v0.10.3");
}

struct RootView {
  static constexpr std::string_view type_name = "xapp::tests::RootView";
  xstd::SharedString render(Window&, zuda::Context<RootView>&) { return "root"; }
};

struct AppFixture {
  // Declared before cell, whose initialiser passes it on; members are initialised in declaration
  // order.
  std::shared_ptr<zuda::testing::TestPlatform> platform = std::make_shared<zuda::testing::TestPlatform>();
  std::shared_ptr<zuda::app::AppCell> cell =
      AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);

  template <typename F>
  decltype(auto) update(F&& f) {
    // The application is borrowed only for this one call, and whatever f returns is handed through
    // to the caller.
    return cell->borrow_mut()->update_app(std::forward<F>(f));
  }

  AppFixture() {
    // The fixture's members are already built here, so the commands are installed before a test
    // can open a window.
    update([](AppManager& manager) { init(AppRelease::current(), manager.app()); });
  }

  AnyWindowHandle open_window() {
    return update([](AppManager& manager) {
      return *manager.new_window(zuda::window::window_builder([](Window&, zuda::App&) { return RootView{}; }));
    });
  }

  // Types `keystroke` into the active window.
  void type(AnyWindowHandle window, std::string_view keystroke) {
    // The keystroke goes to the given window, but CloseWindow acts on the active one, so the two
    // are made the same first.
    platform->set_active_window(window);
    cell->borrow_mut()
        ->update_window(window,
                        [&](Window& window, zuda::App& app) {
                          return window.dispatch_event(
                              zuda::keyboard::KeyDownEvent{*zuda::keyboard::Keystroke::parse(keystroke)}, app);
                        })
        .value();
  }

  std::size_t window_count() {
    return update([](AppManager& manager) { return manager.windows().size(); });
  }

  // The prompts the window was asked to show.
  const std::vector<zuda::testing::TestWindow::AskedPrompt>& prompts_of(AnyWindowHandle window) {
    return platform->window(window)->asked_prompts();
  }
};

TEST(AppActions, CtrlWClosesTheActiveWindowAndTheLastOneQuits) {
  AppFixture f;
  const AnyWindowHandle first = f.open_window();
  const AnyWindowHandle second = f.open_window();

  // The deferred close has taken effect by the time type returns, so the count can be read
  // directly.
  f.type(second, "ctrl-w");
  EXPECT_EQ(f.window_count(), 1u);
  // One window is still open, so the rule for the last window must not fire yet.
  EXPECT_EQ(f.platform->quit_requests(), 0);

  f.type(first, "ctrl-w");
  EXPECT_EQ(f.window_count(), 0u);
  // No Quit action was sent: this request comes from the on_window_closed callback that init
  // registered.
  EXPECT_EQ(f.platform->quit_requests(), 1);
}

TEST(AppActions, CtrlQQuits) {
  AppFixture f;
  f.type(f.open_window(), "ctrl-q");
  EXPECT_EQ(f.platform->quit_requests(), 1);
  // The test platform only counts the request, so the window is still there afterwards.
  EXPECT_EQ(f.window_count(), 1u) << "the platform's quit closes the windows";
}

TEST(AppActions, AboutPromptsOnTheActiveWindowOnly) {
  AppFixture f;
  const AnyWindowHandle inactive = f.open_window();
  const AnyWindowHandle active = f.open_window();
  // The active window is set explicitly, so the test does not depend on which one was opened last.
  f.platform->set_active_window(active);
  f.platform->simulate_app_menu_action(xaction::About{});

  // Ends the test unless there is exactly one prompt, which makes the index below valid.
  ASSERT_EQ(f.prompts_of(active).size(), 1u);
  const zuda::testing::TestWindow::AskedPrompt& prompt = f.prompts_of(active)[0];
  EXPECT_EQ(prompt.level, zuda::windowing::PromptLevel::Info);
  EXPECT_EQ(prompt.message, "Lomira AI Chat STABLE v0.10.3");
  EXPECT_EQ(prompt.detail, AppRelease::current().description.to_string());
  EXPECT_THAT(prompt.answers, ElementsAre(zuda::windowing::PromptButton{zuda::windowing::PromptButton::Kind::Ok, "Ok"}));
  EXPECT_TRUE(f.prompts_of(inactive).empty());
}

TEST(AppActions, AboutWithoutAnActiveWindowOnlyLogsItsLine) {
  xlog::testing::LogCapture capture;
  AppFixture f;
  const AnyWindowHandle window = f.open_window();
  f.platform->set_active_window(std::nullopt);
  // Drops what was logged while the application started and the window opened, so the exact match
  // below sees the command's messages alone.
  capture.clear();
  f.platform->simulate_app_menu_action(xaction::About{});
  EXPECT_TRUE(f.prompts_of(window).empty());
  // A single line also shows that no error was logged: with no active window the deferred callback
  // returns before it tries an update.
  EXPECT_THAT(capture.messages(), ElementsAre("about"));
}

}  // namespace
}  // namespace xapp
