/*
 * Tests the application state from creation over a stored configuration to the saves and
 * recomputations that follow a change. A test calls start(), changes an entity inside an update
 * and notifies; that notification leads to a configuration write, a new highlighter theme or a new
 * model list. Writes finish later, so written() waits for the writer, and model lists arrive
 * through the main loop, so tests turn it with serve_until. The last two tests need no
 * application: they check the ticket order and the choice of a syntax theme by name.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "ai/provider/provider_entity.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/chat_app/provider_models_refresh.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "syntax/syntax_manager.h"
#include "xfile/whole_file.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"

namespace lomira_ai_chat::chat_app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using lomira_ui::xtheme::ThemeState;
using xsystem::xtheme::AppThemeMode;
using xsystem::xtheme::ThemeMode;
using zuda::App;

// The application as start-up leaves it before the first window: the theme
// globals and the highlighter installed, then the state created over the
// configuration file (if the test put one).
struct Started : ::testing::Test {
  // Call it once, before anything uses state. The file has to be on disk before the state is
  // created, because the stored choices are read then.
  void start(std::optional<std::string_view> file = std::nullopt) {
    if (file) {
      fs::create_directories(f.home.config_file().parent_path());
      ASSERT_TRUE(xfile::write_whole_file(f.home.config_file(), *file));
    }
    state = f.update([](App& app) {
      app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix, radix_themes::xtheme::Theme(),
                                              quillet_ui::xtheme::Theme()));
      app.set_global(radix_themes::xtheme::Theme());
      // The highlighter begins with the light theme, so finding "Github Dark" in it later shows
      // that it was replaced.
      app.set_global(syntax::SyntaxManager::make(syntax::light_syntax_theme()));
      return app_state_entity(nullptr, app);
    });
  }

  // What the file holds once the writes handed over so far are done.
  std::string written() {
    // The update only fetches the writer's idle signal; the waiting happens outside it.
    f.wait(f.update([&](App& app) { return state->read(app).app_config_writer.idle(app); }));
    // A missing file gives "(none)", which keeps it apart from a file that exists but is empty.
    return fs::exists(f.home.config_file()) ? *xfile::read_whole_file(f.home.config_file()) : "(none)";
  }

  std::size_t offered(App& app) const { return state->read(app).provider_model_vec_entity.read(app)->size(); }

  // Declared before state because members are destroyed in reverse order: the entity handle goes
  // first, while the application still exists.
  testing::ChatApp f;
  std::optional<zuda::Entity<AppState>> state;
};

TEST_F(Started, AnEmptyConfigurationStartsWithTheDefaults) {
  start();
  f.update([&](App& app) {
    const AppState& s = state->read(app);
    const auto& themes = s.syntax_theme_state_entity.read(app);
    EXPECT_EQ(themes.syntax_theme_from_theme_mode(ThemeMode::Light).name, "Github Light");
    EXPECT_EQ(themes.syntax_theme_from_theme_mode(ThemeMode::Dark).name, "Github Dark");
    EXPECT_EQ(themes.syntax_themes().size(), syntax::syntax_themes().size());
    EXPECT_EQ(s.theme_state_entity.read(app).app_theme_mode(), AppThemeMode::System);
    // No model list is computed at creation, so it is empty even though the providers exist.
    EXPECT_EQ(s.provider_model_vec_entity.read(app)->size(), 0u);
    EXPECT_EQ(s.prompt_vec_entity.entities(app).size(), 0u);
    const auto providers = s.provider_vec_entity.entities(app);
    ASSERT_EQ(providers.size(), 11u);
    EXPECT_EQ(providers[9].read(app).member(), ai::provider::Member::LMStudio);
    // The list and the named field refer to one entity, so a change made through either is seen
    // through both. Index 9 is LM Studio's place among the eleven.
    EXPECT_EQ(providers[9].entity_id(), s.lm_studio_provider_entity.entity_id());
    // The getter falls back to the provider's default base. The file does not: with none chosen it
    // stores null.
    EXPECT_EQ(s.lm_studio_provider_entity.read(app).api_base(),
              ai::provider::descriptor(ai::provider::Member::LMStudio).default_api_base);
    EXPECT_FALSE(s.ai_chat_window_handle);
  });
  EXPECT_EQ(written(), "(none)") << "nothing is written before a change";
}

// The whole file is compared, which shows what a first write fills in. The unknown dark name is
// replaced by the default actually in use, the missing light name is added, and values never set
// become null.
TEST_F(Started, AStoredChoiceStartsDarkAndTheFirstWriteHasEveryKey) {
  start(R"({"app_theme_mode":"DARK","dark_syntax_theme_name":"No Such Theme"})");
  f.update([&](App& app) {
    const AppState& s = state->read(app);
    EXPECT_EQ(s.syntax_theme_state_entity.read(app).syntax_theme_from_theme_mode(ThemeMode::Dark).name,
              "Github Dark")
        << "an unknown name gives the default";
    // The chat window reports its appearance.
    s.theme_state_entity.update(app, [](ThemeState& theme, zuda::Context<ThemeState>& cx) {
      theme.change_theme_mode(cx.app());
    });
    EXPECT_EQ(s.theme_state_entity.read(app).theme_mode(), ThemeMode::Dark);
    // Changes nothing; the bare notification is there to make the configuration be saved.
    s.theme_state_entity.update(app, [](ThemeState&, zuda::Context<ThemeState>& cx) { cx.notify(); });
  });
  EXPECT_EQ(written(),
            R"({"ai_chat_window_display_id":null,"ai_chat_window_bounds":null,"ai_chat_sidebar_width":null,)"
            R"("settings_window_bounds":null,"settings_window_display_id":null,"app_theme_mode":"DARK",)"
            R"("light_syntax_theme_name":"Github Light","dark_syntax_theme_name":"Github Dark",)"
            R"("ollama_api_base":null,"lm_studio_api_base":null})");
}

TEST_F(Started, LightToDarkSavesTheChoiceAndBothNamesAndHighlightsDark) {
  start(R"({"app_theme_mode":"LIGHT","light_syntax_theme_name":"Nord"})");
  f.update([&](App& app) {
    state->read(app).theme_state_entity.update(app, [](ThemeState& theme, zuda::Context<ThemeState>& cx) {
      // The setter stores the user's choice and returns the state, so the call after it can work
      // out the effective mode from that choice. The notification then passes the change on to the
      // highlighter and the file.
      theme.set_app_theme_mode_(AppThemeMode::Dark).change_theme_mode(cx.app());
      cx.notify();
    });
  });
  // Reads in a second update, since what the notification sets off runs when the first one is
  // flushed.
  f.update([&](App& app) {
    EXPECT_EQ(app.global<syntax::SyntaxManager>().syntax_theme().name, "Github Dark");
    EXPECT_EQ(state->read(app).syntax_theme_state_entity.read(app).theme_mode(), ThemeMode::Dark);
  });
  const std::string file = written();
  EXPECT_THAT(file, HasSubstr(R"("app_theme_mode":"DARK")"));
  EXPECT_THAT(file, HasSubstr(R"("light_syntax_theme_name":"Nord","dark_syntax_theme_name":"Github Dark")"));
}

TEST_F(Started, ANotifiedLmStudioSavesItsBaseAndRebuildsTheModels) {
  start();
  f.update([&](App& app) {
    ai::provider::save_api_base(app, state->read(app).lm_studio_provider_entity,
                                xstd::SharedString("http://127.0.0.1:9"));
  });
  // The new list is computed elsewhere and delivered by the main loop, so the loop has to turn
  // until it arrives.
  ASSERT_TRUE(f.serve_until([&](App& app) { return offered(app) > 0; })) << "rebuilt after the notification";
  f.update([&](App& app) {
    // Ollama comes last in the provider order, so its placeholder at the end shows that the list
    // was rebuilt for all providers and not just for the one that changed.
    EXPECT_EQ(state->read(app).provider_model_vec_entity.read(app)->back().model().id(), "ollama");
  });
  // The closing brace in the expected text pins these two keys to the end of the file.
  EXPECT_THAT(written(), HasSubstr(R"("ollama_api_base":null,"lm_studio_api_base":"http://127.0.0.1:9"})"));
}

// The list is computed on the runtime and comes back through the main loop,
// and only when a provider changed: a notification that changed nothing
// computes nothing.
TEST_F(Started, TheModelListComesFromTheRuntimeAndOnlyAfterAChange) {
  // Installed before start() so that no computation can escape the count.
  xlog::testing::LogCapture capture;
  start();
  const auto set_open_ai_key = [&](std::optional<xstd::SharedString> key) {
    f.update([&](App& app) {
      state->read(app).open_ai_provider_entity.update(app, [&](ai::provider::Provider& provider, auto& cx) {
        provider.set_api_key_(key);
        cx.notify();
      });
    });
  };
  // Takes the first OpenAI entry as the sign for all of them. While the list is still empty it
  // answers false, so it can serve as a waiting condition.
  const auto open_ai_enabled = [&](App& app) {
    const auto& offered = *state->read(app).provider_model_vec_entity.read(app);
    const auto entry = std::ranges::find_if(
        offered, [](const ai::provider::ProviderModel& m) { return m.provider().member() == ai::provider::Member::OpenAI; });
    return entry != offered.end() && entry->model().is_enabled();
  };
  // Counts log messages that equal this text exactly, so changing the message in the computation
  // breaks the count.
  const auto computations = [&] { return std::ranges::count(capture.messages(), "compute_provider_models"); };

  set_open_ai_key(xstd::SharedString("sk-1"));
  EXPECT_EQ(f.update([&](App& app) { return offered(app); }), 0u) << "not computed in the notification's flush";
  ASSERT_TRUE(f.serve_until(open_ai_enabled));

  // Notifies without a change. The count at the end is 1 for the key set, 0 for this and 1 for the
  // key removed, so 2; recomputing here would make it 3.
  f.update([&](App& app) { app.notify_entity(state->read(app).open_ai_provider_entity.entity_id()); });
  set_open_ai_key(std::nullopt);
  ASSERT_TRUE(f.serve_until([&](App& app) { return !open_ai_enabled(app); }));
  EXPECT_EQ(computations(), 2) << "the notification between the two changes computed nothing";
}

// A ticket is taken only if it was started after the last one taken. Here the second is accepted,
// so the first is refused when it comes late; the third and fourth then pass in turn.
TEST(LatestTickets, AResultNeverReplacesANewerOne) {
  LatestTickets tickets;
  const std::uint64_t first = tickets.start();
  const std::uint64_t second = tickets.start();
  EXPECT_TRUE(tickets.take(second));
  EXPECT_FALSE(tickets.take(first)) << "started earlier, finished later: dropped";
  EXPECT_FALSE(tickets.take(second)) << "taken once";
  const std::uint64_t third = tickets.start();
  const std::uint64_t fourth = tickets.start();
  EXPECT_TRUE(tickets.take(third)) << "in order, each is shown";
  EXPECT_TRUE(tickets.take(fourth));
}

TEST(SyntaxThemeChoice, TheFirstThemeOfTheStoredNameElseTheDefault) {
  AppConfigState config{.light_syntax_theme_name = xstd::SharedString("Nord"),
                        .dark_syntax_theme_name = xstd::SharedString("nord")};
  EXPECT_EQ(light_syntax_theme(config).name, "Nord");
  EXPECT_EQ(dark_syntax_theme(config).name, "Github Dark") << "names compare byte for byte: \"nord\" is not \"Nord\"";
  // No stored name and an unknown name end in the same default.
  EXPECT_EQ(light_syntax_theme(AppConfigState{}).name, "Github Light");
}

}  // namespace
}  // namespace lomira_ai_chat::chat_app
