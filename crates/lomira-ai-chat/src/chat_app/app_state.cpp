/*
 * Builds the application's one state object and wires its parts together. The stored configuration
 * is loaded first and seeds the code themes, the appearance and the two local providers; only then
 * is it moved into its own entity. Observers are registered last, over the finished state. From
 * then on a notification from the appearance, the code themes or a local provider changes the
 * in-memory configuration and sends the whole record to the writer, and one from any provider in
 * the list starts a new model list. A quit waits for the writer.
 */
#include "lomira_ai_chat/chat_app/app_state.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

#include "lomira_ai_chat/chat_app/app_config_state_json.h"
#include "lomira_ai_chat/chat_app/provider_models_refresh.h"
#include "lomira_ui/xapp/app_config.h"
#include "syntax/syntax_manager.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "xsemantic_version/semantic_version.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"

namespace lomira_ai_chat::chat_app {
namespace {

using ai::provider::Member;
using ai::provider::Provider;
using ai::provider::ProviderEntity;
using lomira_ui::xsyntax::SyntaxThemeState;
using lomira_ui::xtheme::ThemeState;
using xsystem::xtheme::ThemeMode;
using zuda::App;
using zuda::AppManager;
using zuda::Context;

constexpr std::string_view kAppStateLogTarget = "lomira_ai_chat::app_state::app_state";

// The release identity the updater reports.
constexpr std::string_view kReleaseAppId = "5b0c4f7e-2d1a-4c39-9e7b-8a6f3d2c1e90";
// Goes to the updater together with the release id, the channel and the version. The configuration
// file is found by kAppId instead, so changing these constants does not move the user's settings.
constexpr std::string_view kAppTitle = "Lomira AI Chat";
constexpr xapp::AppChannel kAppChannel = xapp::AppChannel::Stable;
// Must parse as a semantic version, here major 0, minor 10, patch 3: new_app_state stops the
// application at startup when it does not.
constexpr std::string_view kAppVersion = "0.10.3";

// Looks a stored theme name up among the known themes. No stored name, or one that matches no
// theme, gives the fallback, so an outdated configuration still yields a usable theme. The result
// is a copy and does not depend on the theme table.
syntax::SyntaxTheme configured_syntax_theme(const std::optional<xstd::SharedString>& name,
                                            const syntax::SyntaxTheme& fallback) {
  if (!name) return fallback;
  const auto& themes = syntax::syntax_themes();
  const auto found = std::ranges::find_if(themes, [&](const syntax::SyntaxTheme& theme) { return theme.name == *name; });
  return found != themes.end() ? *found : fallback;
}

// Changes the record in memory, then hands the whole record to the writer.
// The configuration entity is not notified: nothing draws it.
class ConfigSaver {
 public:
  ConfigSaver(zuda::Entity<AppConfigState> config, lomira_ui::xapp::AppConfigWriter writer)
      : config_(std::move(config)), writer_(std::move(writer)) {}

  // Runs the edit once on the live record and serializes it inside the same update, so the bytes
  // hold exactly what this edit left. Every save carries all fields: changing the appearance also
  // writes the theme names and server bases as they stand in memory.
  template <typename Edit>
  void save(App& app, Edit&& edit) const {
    std::string bytes = config_.update(app, [&](AppConfigState& record, Context<AppConfigState>&) {
      std::forward<Edit>(edit)(record);
      return lomira_ui::xapp::app_config_bytes(record);
    });
    // Called after the update has ended, with bytes of its own, so the writer needs no access to
    // the record.
    writer_.write(app, std::move(bytes));
  }

 private:
  zuda::Entity<AppConfigState> config_;
  lomira_ui::xapp::AppConfigWriter writer_;
};

// Wraps the provider handles in a list entity. They are the same entities the named fields of
// AppState hold, so a change made through a field also shows in the list.
zuda::model::VecEntity<Provider> provider_list(const std::vector<ProviderEntity>& providers, App& app) {
  using List = zuda::model::VecEntityList<Provider>;
  return zuda::model::VecEntity<Provider>(
      app.new_entity<List>([&](Context<List>&) { return List{.entities = providers}; }));
}

// Returns the subscriptions for the caller to keep in AppState. A callback that returns false ends
// its registration; those below do so once an entity they watch is gone. They hold weak handles to
// the watched entities, so that a callback does not keep them alive.
std::vector<zuda::Subscription> observe(const AppState& state, zuda::WeakEntity<AppState> self,
                                        const ConfigSaver& saver, App& app) {
  std::vector<zuda::Subscription> subscriptions;

  // a. Any provider: the model list again, off the main thread.
  std::vector<zuda::entity::EntityId> provider_ids;
  // The ids are collected once, here: a provider added to the list later would not be watched.
  for (const auto& provider : state.provider_vec_entity.entities(app)) provider_ids.push_back(provider.entity_id());
  // The refresh keeps its state behind a shared pointer, so copies of this callback still work
  // from one record of the last computation and one series of tickets.
  auto models = app.on_notify_entity_ids(provider_ids, [refresh = ProviderModelsRefresh(self)](AppManager& manager) {
    refresh.providers_notified(manager.app());
    return true;
  });
  std::ranges::move(models, std::back_inserter(subscriptions));

  // b. Appearance: the code themes follow the mode; the choice is saved.
  subscriptions.push_back(app.on_notify_entity(
      state.theme_state_entity,
      [theme_weak = state.theme_state_entity.downgrade(), syntax_weak = state.syntax_theme_state_entity.downgrade(),
       saver](AppManager& manager) {
        App& app = manager.app();
        const auto theme_state = theme_weak.upgrade();
        const auto syntax_state = syntax_weak.upgrade();
        if (!theme_state || !syntax_state) return false;
        // Mode and choice are copied out before other entities are updated. The mode is the
        // resolved light or dark value and drives the code themes; the choice is what the user
        // picked, and only that is saved.
        const ThemeState& current = theme_state->read(app);
        const ThemeMode mode = current.theme_mode();
        const auto choice = current.app_theme_mode();
        XLOG_DEBUG_T(kAppStateLogTarget, "theme_mode={}", mode);
        syntax_state->update(app, [&](SyntaxThemeState& themes, Context<SyntaxThemeState>& cx) {
          themes.set_theme_mode_(mode);
          // This notification is what reaches observer c, which passes the new theme to the
          // highlighter. Without it the mode would change while the highlighter kept the old
          // theme.
          cx.notify();
        });
        saver.save(app, [&](AppConfigState& record) { record.app_theme_mode = choice; });
        return true;
      }));

  // c. Code themes: the highlighter takes the one in use; both names are saved.
  subscriptions.push_back(app.on_notify_entity(
      state.syntax_theme_state_entity,
      [syntax_weak = state.syntax_theme_state_entity.downgrade(), saver](AppManager& manager) {
        App& app = manager.app();
        const auto syntax_state = syntax_weak.upgrade();
        if (!syntax_state) return false;
        const SyntaxThemeState& themes = syntax_state->read(app);
        // A copy, since the app is changed on the next lines while the theme is still needed.
        const syntax::SyntaxTheme in_use = themes.syntax_theme();
        XLOG_DEBUG_T(kAppStateLogTarget, "syntax_theme.name={}", in_use.name);
        app.global_mut<syntax::SyntaxManager>().set_syntax_theme_(in_use);
        // Both names are read whatever the current mode, so a switch between light and dark does
        // not lose the theme picked for the other one.
        const auto& light = themes.syntax_theme_from_theme_mode(ThemeMode::Light).name;
        const auto& dark = themes.syntax_theme_from_theme_mode(ThemeMode::Dark).name;
        saver.save(app, [&](AppConfigState& record) {
          record.light_syntax_theme_name = light;
          record.dark_syntax_theme_name = dark;
        });
        return true;
      }));

  // d, e. The local servers: their bases are saved.
  const auto save_base = [&](const ProviderEntity& provider, std::optional<xstd::SharedString> AppConfigState::*field) {
    // One callback serves both servers: the member pointer chooses the field to write. For Ollama,
    // record.*field is record.ollama_api_base.
    return app.on_notify_entity(provider, [weak = provider.downgrade(), field, saver](AppManager& manager) {
      App& app = manager.app();
      const auto entity = weak.upgrade();
      if (!entity) return false;
      const xstd::SharedString base = entity->read(app).api_base();
      saver.save(app, [&](AppConfigState& record) { record.*field = base; });
      return true;
    });
  };
  subscriptions.push_back(save_base(state.lm_studio_provider_entity, &AppConfigState::lm_studio_api_base));
  subscriptions.push_back(save_base(state.ollama_provider_entity, &AppConfigState::ollama_api_base));

  // A quit waits for the write under way.
  subscriptions.push_back(app.on_app_quit(
      [writer = state.app_config_writer](AppManager& manager) { return writer.idle(manager.app()); }));
  return subscriptions;
}

AppState new_app_state(std::shared_ptr<http_client::HttpClient> http_client, Context<AppState>& cx) {
  App& app = cx.app();

  // 1. The configuration.
  AppConfigState config = lomira_ui::xapp::load_app_config_state<AppConfigState>(kAppId);
  // Uses the same id as the load above, so that what is saved in this run is what the next start
  // reads.
  lomira_ui::xapp::AppConfigWriter writer(lomira_ui::xapp::app_config_path(kAppId));

  // 2. The code themes, light in use until the appearance says otherwise.
  auto syntax_theme_state = lomira_ui::xsyntax::syntax_theme_state_entity(
      light_syntax_theme(config), dark_syntax_theme(config), ThemeMode::Light, syntax::syntax_themes(), app);

  // 3. The appearance: the configured choice, not resolved yet.
  auto theme_state = lomira_ui::xtheme::theme_state_entity(app);
  // Applies the stored choice, then brings the code themes to the resulting mode. With no stored
  // choice the theme state keeps its default. Neither closure calls notify, and no observer is
  // registered yet, so starting up does not by itself write the configuration.
  theme_state.update(app, [&](ThemeState& theme, Context<ThemeState>&) {
    if (config.app_theme_mode) theme.set_app_theme_mode_(*config.app_theme_mode);
    const ThemeMode mode = theme.theme_mode();
    XLOG_DEBUG_T(kAppStateLogTarget, "theme_mode={}", mode);
    syntax_theme_state.update(app, [&](SyntaxThemeState& themes, Context<SyntaxThemeState>&) {
      themes.set_theme_mode_(mode);
    });
  });

  // 4, 5. The providers and the lists.
  const std::vector<ProviderEntity> providers = ai::provider::create_provider_entities(
      app, std::move(http_client),
      {.lm_studio_api_base = config.lm_studio_api_base, .ollama_api_base = config.ollama_api_base});
  // Picks handles out of the one vector created above, so each named field refers to an entity
  // that is also in the provider list.
  const auto provider = [&](Member member) {
    return ai::provider::provider_entity_of(providers, member);
  };

  // 6. The updater's state.
  auto version = xsemantic_version::SemanticVersion::parse(kAppVersion);
  if (!version) xlog::fatal("app version should be valid");
  auto update_state = xupdate::update_state_entity(app, xstd::SharedString(kReleaseAppId),
                                                   xstd::SharedString(kAppTitle), kAppChannel, std::move(*version));

  // Moves the configuration away. Everything that reads the local variable, the themes, the
  // appearance and the server bases, has to come before this line.
  auto config_entity = app.new_entity<AppConfigState>([&](Context<AppConfigState>&) { return std::move(config); });
  AppState state{
      .provider_model_vec_entity = ai_ui::provider_model_select::provider_models_entity(app),
      .app_config_state_entity = config_entity,
      .theme_state_entity = std::move(theme_state),
      .syntax_theme_state_entity = std::move(syntax_theme_state),
      .update_state_entity = std::move(update_state),
      .open_ai_provider_entity = provider(Member::OpenAI),
      .hugging_face_provider_entity = provider(Member::HuggingFace),
      .stability_provider_entity = provider(Member::Stability),
      .open_router_provider_entity = provider(Member::OpenRouter),
      .anthropic_provider_entity = provider(Member::Anthropic),
      .google_ai_provider_entity = provider(Member::GoogleAI),
      .publicai_co_provider_entity = provider(Member::PublicAICo),
      .x_ai_provider_entity = provider(Member::XAI),
      .vercel_provider_entity = provider(Member::Vercel),
      .lm_studio_provider_entity = provider(Member::LMStudio),
      .ollama_provider_entity = provider(Member::Ollama),
      .provider_vec_entity = provider_list(providers, app),
      .prompt_vec_entity = zuda::model::VecEntity<xmodels::Prompt>(app),
      .ai_chat_window_handle = std::nullopt,
      .settings_window_handle = std::nullopt,
      .app_config_writer = writer,
      .subscriptions = {},
  };

  // 7. The observers.
  state.subscriptions = observe(state, cx.weak_entity(), ConfigSaver(std::move(config_entity), std::move(writer)), app);
  return state;
}

}  // namespace

// Also used at startup to seed the light theme; the built-in light theme stands in when the
// configured name is absent or unknown.
syntax::SyntaxTheme light_syntax_theme(const AppConfigState& config) {
  return configured_syntax_theme(config.light_syntax_theme_name, syntax::light_syntax_theme());
}

syntax::SyntaxTheme dark_syntax_theme(const AppConfigState& config) {
  return configured_syntax_theme(config.dark_syntax_theme_name, syntax::dark_syntax_theme());
}

// The closure captures the client by reference and moves it out, so it has to run during this call
// and only once.
zuda::Entity<AppState> app_state_entity(std::shared_ptr<http_client::HttpClient> http_client, App& app) {
  return app.new_entity<AppState>(
      [&](Context<AppState>& cx) { return new_app_state(std::move(http_client), cx); });
}

}  // namespace lomira_ai_chat::chat_app
