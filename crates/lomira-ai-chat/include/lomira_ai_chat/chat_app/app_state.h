#pragma once

// AppState: the application's state entity, created once at start-up and
// never replaced. It owns, through entity handles, what the windows share:
// the configuration, the appearance and code-theme states, the updater's
// state, one entity per provider, the provider list, the models on offer (one
// shared list of every provider's models, in the order the pickers list them)
// and the prompts; and the handles of the two windows while they are open.
//
// Creation (app_state_entity), in order:
//   1. the configuration is read from its file (lomira_ui/xapp/app_config.h:
//      a missing file gives no settings; a damaged one is kept aside with a
//      warning) - once, before any window opens;
//   2. the code-theme state gets the configured themes (or the defaults),
//      every embedded theme on offer, light in use;
//   3. the appearance state gets the configured choice, not yet resolved;
//      the code-theme state takes its mode;
//   4. the eleven providers, the local servers with their configured bases;
//   5. the provider list, the empty model and prompt lists;
//   6. the updater's state;
//   7. the observers below.
//
// Observers (each runs in the effect flush after its entity is notified):
//   a provider       the model list is computed again on the runtime, when
//                    a provider changed, and replaces the old one when it
//                    arrives (provider_models_refresh.h)
//   appearance       the code-theme state takes the mode in effect and is
//                    notified; the choice is saved
//   code themes      the highlighter takes the theme in use; both names are saved
//   LM Studio        its base is saved
//   Ollama           its base is saved
// "Saved" means: the record in the configuration entity changes, and the
// whole record goes to the file through the writer (off the main thread, the
// newest record winning; lomira_ui/xapp/app_config_writer.h). A quit awaits
// the write under way.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ai/provider/provider.h"
#include "ai/provider/provider_entity.h"
#include "ai_ui/provider_model_select/provider_models.h"
#include "http_client/http_client.h"
#include "lomira_ai_chat/chat_app/app_config_state.h"
#include "lomira_ai_chat/xmodels/prompt.h"
#include "lomira_ui/xapp/app_config_writer.h"
#include "lomira_ui/xsyntax/syntax_theme_state.h"
#include "lomira_ui/xtheme/theme_state.h"
#include "syntax/syntax_theme.h"
#include "xupdate/update_state.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/model/vec_entity.h"
#include "zuda/subscription/subscription.h"
#include "zuda/windowing/window_id.h"

namespace lomira_ai_chat::chat_app {

struct AppState {
  static constexpr std::string_view type_name = "lomira_ai_chat::app_state::app_state::AppState";

  // The models on offer; empty until the computation after a provider's
  // first notification arrives.
  ai_ui::provider_model_select::ProviderModels provider_model_vec_entity;

  zuda::Entity<AppConfigState> app_config_state_entity;
  zuda::Entity<lomira_ui::xtheme::ThemeState> theme_state_entity;
  zuda::Entity<lomira_ui::xsyntax::SyntaxThemeState> syntax_theme_state_entity;
  zuda::Entity<xupdate::UpdateState> update_state_entity;

  ai::provider::ProviderEntity open_ai_provider_entity;
  ai::provider::ProviderEntity hugging_face_provider_entity;
  ai::provider::ProviderEntity stability_provider_entity;
  ai::provider::ProviderEntity open_router_provider_entity;
  ai::provider::ProviderEntity anthropic_provider_entity;
  ai::provider::ProviderEntity google_ai_provider_entity;
  ai::provider::ProviderEntity publicai_co_provider_entity;
  ai::provider::ProviderEntity x_ai_provider_entity;
  ai::provider::ProviderEntity vercel_provider_entity;
  ai::provider::ProviderEntity lm_studio_provider_entity;
  ai::provider::ProviderEntity ollama_provider_entity;
  // The eleven, in the order above.
  zuda::model::VecEntity<ai::provider::Provider> provider_vec_entity;

  // Filled when the chat window opens.
  zuda::model::VecEntity<xmodels::Prompt> prompt_vec_entity;

  std::optional<zuda::AnyWindowHandle> ai_chat_window_handle;
  std::optional<zuda::AnyWindowHandle> settings_window_handle;

  lomira_ui::xapp::AppConfigWriter app_config_writer;
  // The observers'; they end with the state.
  std::vector<zuda::Subscription> subscriptions;
};

// Creates the state as described above. Stops the program when the version
// does not parse ("app version should be valid").
zuda::Entity<AppState> app_state_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app);

// The code theme of each mode: the first embedded theme with the configured
// name (byte for byte), else the default of that mode.
syntax::SyntaxTheme light_syntax_theme(const AppConfigState& config);
syntax::SyntaxTheme dark_syntax_theme(const AppConfigState& config);

}  // namespace lomira_ai_chat::chat_app
