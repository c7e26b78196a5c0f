/*
 * Checks that an App's services reach the test platform: clipboard, credentials, path prompts,
 * URLs, quitting, restarting and native window tabs. The service tests act inside update() and
 * afterwards compare what the platform recorded. The tab tests report native groups through a
 * callback, open windows or simulate platform events, and compare the groups held by the global
 * tab controller. Activating a tab is deferred, so those checks first run the dispatcher until it
 * is parked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "zuda/app/system_window_tab_controller.h"

namespace zuda::tests {
namespace {

using ::testing::ElementsAre;
using windowing::AnyWindowHandle;
using window::Window;

// The output of a task that is ready at once.
template <typename T>
T ready(future::Task<T> task) {
  // The waker does nothing, so a pending task would not be picked up again. Pass only tasks that
  // finish on their first poll: the dereference below needs a value.
  auto output = task.poll(future::Waker::noop());
  EXPECT_TRUE(output.has_value());
  return std::move(*output);
}

TEST(AppServices, ClipboardCredentialsAndPromptsGoThroughThePlatform) {
  AppFixture f;
  // Only one answer is queued. The first prompt below takes it, and the second finds none and
  // reports a cancelled prompt.
  f.platform->answer_next_path_prompt(std::optional(std::vector<std::filesystem::path>{"/tmp/a.txt"}));
  f.update([](AppManager& manager) {
    App& app = manager.app();
    app.write_to_clipboard(clipboard::ClipboardItem::new_string("copied"));
    EXPECT_EQ(app.read_from_clipboard()->text(), "copied");

    EXPECT_TRUE(ready(app.write_credentials("https://api.example", "Bearer", {'k', 'e', 'y'})).has_value());
    const auto stored = ready(app.read_credentials("https://api.example"));
    // There are two layers: the outer one says whether the call succeeded, the inner one whether
    // credentials exist. Both must hold before the double dereference below, hence ASSERT.
    ASSERT_TRUE(stored.has_value() && stored->has_value());
    EXPECT_EQ(**stored, (platform::Credentials{"Bearer", {'k', 'e', 'y'}}));
    EXPECT_TRUE(ready(app.delete_credentials("https://api.example")).has_value());
    // Reading credentials that are gone succeeds with nullopt, while deleting them a second time
    // is an error.
    EXPECT_EQ(*ready(app.read_credentials("https://api.example")), std::nullopt);
    const auto deleted_again = ready(app.delete_credentials("https://api.example"));
    ASSERT_FALSE(deleted_again.has_value()) << "nothing left to delete";
    EXPECT_TRUE(platform::is_credentials_not_found(deleted_again.error())) << deleted_again.error().message();

    const auto chosen =
        ready(app.prompt_for_paths({.files = true, .directories = false, .multiple = true, .prompt = {}}));
    EXPECT_THAT(**chosen, ElementsAre("/tmp/a.txt"));
    EXPECT_EQ(*ready(app.prompt_for_paths({})), std::nullopt) << "unanswered: cancelled";

    app.open_url("https://example.com");
    EXPECT_EQ(app.primary_display()->id(), display::DisplayId{1});
    app.quit();
  });
  EXPECT_THAT(f.platform->opened_urls(), ElementsAre("https://example.com"));
  EXPECT_TRUE(f.platform->path_prompts()[0].multiple);
  EXPECT_EQ(f.platform->quit_requests(), 1);
}

TEST(AppServices, RestartRunsItsObserversAndPassesThePathOnce) {
  AppFixture f;
  std::vector<std::string> log;
  // Both subscriptions are returned and held in observers, so they outlast this update and cover
  // the three restarts below.
  auto observers = f.update([&](AppManager& manager) {
    App& app = manager.app();
    return std::pair{app.on_app_restart([&](App&) {
                       log.emplace_back("staying");
                       // The result decides whether an observer stays: true keeps it for the next
                       // restart, false drops it after this call.
                       return true;
                     }),
                     app.on_app_restart([&](App&) {
                       log.emplace_back("leaving");
                       return false;
                     })};
  });
  f.update([](AppManager& manager) { manager.app().restart(); });
  f.update([](AppManager& manager) {
    manager.app().set_restart_path("/opt/lomira/new");
    manager.app().restart();
    manager.app().restart();
  });
  // The path is used up by the restart that follows it: the second restart carries it, the third
  // is back to nullopt.
  EXPECT_THAT(f.platform->restarts(),
              ElementsAre(std::nullopt, std::optional<std::filesystem::path>("/opt/lomira/new"), std::nullopt));
  // Three restarts give three "staying" but a single "leaving", whose observer returned false the
  // first time.
  EXPECT_THAT(log, ElementsAre("staying", "leaving", "staying", "staying"));
}

TEST(AppServices, AnAppWithoutAPlatformStopsWhenAskedForOne) {
  AppManager manager;
  // A death test runs its statement in a child process and matches the text against that process's
  // error output, so this test itself goes on.
  EXPECT_DEATH(manager.app().open_url("https://example.com"), "the application was made without a platform");
}

// Windows whose platform reports native tab groups.
struct TabFixture : AppFixture {
  // The windows of each native group, by window index.
  std::vector<std::vector<std::uint32_t>> native_groups;

  TabFixture() {
    // The callback reads native_groups through this at each call, so a test changes what the
    // platform reports by assigning the field.
    platform->set_tab_groups(
        [this](AnyWindowHandle handle) -> std::optional<std::vector<windowing::SystemWindowTab>> {
          for (const auto& group : native_groups) {
            if (std::ranges::find(group, handle.id.index) == group.end()) continue;
            std::vector<windowing::SystemWindowTab> tabs;
            for (const std::uint32_t index : group) {
              // The second part of the id is fixed at 1, so these tabs match only windows whose
              // slot is in its first use.
              const windowing::WindowId id{index, 1};
              tabs.push_back({"tab", {}, id, AnyWindowHandle{id, xstd::TypeId::of<RootView>()}});
            }
            return tabs;
          }
          return std::nullopt;
        },
        /*tab_bar_visible=*/true);
  }

  // Copies the window indices out while the application is borrowed. The keys are dropped, so
  // tests compare the order of the groups and of the tabs in them, not the key values.
  std::vector<std::vector<std::uint32_t>> recorded() {
    return update([](AppManager& manager) {
      std::vector<std::vector<std::uint32_t>> groups;
      for (const auto& [key, group] : manager.app().global<app::SystemWindowTabController>().groups()) {
        groups.emplace_back();
        for (const auto& tab : group) groups.back().push_back(tab.id.index);
      }
      return groups;
    });
  }
};

TEST(SystemWindowTabs, WindowsRecordTheirTabsAndCycleThroughThem) {
  TabFixture f;
  // Assigned before open_window(), because a window records its tabs while it opens.
  f.native_groups = {{1}};
  const AnyWindowHandle first = f.open_window("first");
  f.native_groups = {{1, 2}};
  const AnyWindowHandle second = f.open_window("second");
  EXPECT_THAT(f.recorded(), ElementsAre(ElementsAre(1, 2)));
  f.update([](AppManager& manager) {
    EXPECT_EQ(manager.app().global<app::SystemWindowTabController>().tab_bar_visible(), true);
  });

  // Selecting the next tab of the last activates the first, from a deferred effect.
  f.platform->window(second)->simulate_select_next_tab();
  f.platform->dispatcher().run_until_parked();
  EXPECT_EQ(f.platform->window(first)->activations(), 1);
  // Stepping back from the first tab wraps to the last, so the second window is activated once
  // too.
  f.platform->window(first)->simulate_select_previous_tab();
  f.platform->dispatcher().run_until_parked();
  EXPECT_EQ(f.platform->window(second)->activations(), 1);

  // native_groups still says {1, 2}: the recorded groups change through the simulated event, not
  // through a new report.
  f.platform->window(second)->simulate_move_tab_to_new_window();
  EXPECT_THAT(f.recorded(), ElementsAre(ElementsAre(1), ElementsAre(2)));
  f.platform->window(first)->simulate_merge_all_windows();
  EXPECT_THAT(f.recorded(), ElementsAre(ElementsAre(1, 2)));

  // Closing a window takes its tab out of the group, here {1, 2} to {2}.
  f.platform->window(first)->simulate_close();
  EXPECT_THAT(f.recorded(), ElementsAre(ElementsAre(2)));
}

}  // namespace
}  // namespace zuda::tests
