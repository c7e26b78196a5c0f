/*
 * Creates an app-held Provider entity for each member of the provider table and offers short
 * operations on such entities: store or clear a key, change or reset the base address, store
 * models, take a copy. State is changed inside App::update_entity, so callers pass the entity and
 * never a bare Provider. Requests stay apart from the entity: refresh_models works on a copy taken
 * with provider_copy and hands the models back, and save_models is what stores them. The list made
 * by create_provider_entities keeps the order of kProviderTable, and provider_entity_of finds a
 * member by that order alone.
 */
#include "ai/provider/provider_entity.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace ai::provider {
namespace {

using zuda::Context;

// The builder captures the client by reference and moves it into the Provider, so it has to run
// once, before this function returns.
ProviderEntity new_provider_entity(zuda::App& app, Member member,
                                   std::shared_ptr<http_client::HttpClient> http_client) {
  return app.new_entity<Provider>(
      [&](Context<Provider>&) { return Provider(member, std::move(http_client)); });
}

// A configured base is applied only when it is a valid URL: anything else
// would have every request of the provider fail, or go to an address the
// user never meant.
void apply_configured_base(zuda::App& app, const ProviderEntity& entity,
                           const std::optional<xstd::SharedString>& configured, std::string_view key) {
  // With nothing configured the provider keeps the base it was constructed with.
  if (!configured) return;
  app.update_entity(entity, [&](Provider& provider, Context<Provider>&) {
    // The check runs on a copy, so the entity keeps its base whatever validate_api_base does to
    // its object, and the warning can still name the base that stays in use.
    Provider checked = provider;
    if (auto valid = checked.validate_api_base(*configured); !valid) {
      // The base is not logged: a URL may carry a password.
      XLOG_WARN_T("ai::provider::provider_entity", "{} in the configuration is ignored: {}: {}; using {}", key,
                  valid.error().message(), valid.error().root_cause(), provider.api_base());
      return;
    }
    // No notification follows: create_provider_entities applies the base right after creating the
    // entity, before it has handed the entity to anyone.
    provider.set_api_base_(*configured);
  });
}

}  // namespace

ProviderEntity open_ai_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app) {
  return new_provider_entity(app, Member::OpenAI, std::move(http_client));
}
ProviderEntity hugging_face_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app) {
  return new_provider_entity(app, Member::HuggingFace, std::move(http_client));
}
ProviderEntity stability_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app) {
  return new_provider_entity(app, Member::Stability, std::move(http_client));
}
ProviderEntity open_router_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app) {
  return new_provider_entity(app, Member::OpenRouter, std::move(http_client));
}
ProviderEntity anthropic_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app) {
  return new_provider_entity(app, Member::Anthropic, std::move(http_client));
}
ProviderEntity google_ai_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app) {
  return new_provider_entity(app, Member::GoogleAI, std::move(http_client));
}
ProviderEntity publicai_co_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app) {
  return new_provider_entity(app, Member::PublicAICo, std::move(http_client));
}
ProviderEntity x_ai_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app) {
  return new_provider_entity(app, Member::XAI, std::move(http_client));
}
ProviderEntity vercel_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app) {
  return new_provider_entity(app, Member::Vercel, std::move(http_client));
}
ProviderEntity lm_studio_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app) {
  return new_provider_entity(app, Member::LMStudio, std::move(http_client));
}
ProviderEntity ollama_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app) {
  return new_provider_entity(app, Member::Ollama, std::move(http_client));
}

std::vector<ProviderEntity> create_provider_entities(zuda::App& app,
                                                     std::shared_ptr<http_client::HttpClient> http_client,
                                                     const ConfiguredApiBases& configured) {
  std::vector<ProviderEntity> entities;
  entities.reserve(kProviderTable.size());
  // The entities must be added in table order and none may be skipped, since provider_entity_of
  // uses a member's place in the table as the index into this list.
  for (const Member member : kProviderTable) {
    // The pointer is copied here, not moved, so the providers share one HttpClient and later
    // rounds of the loop still have it.
    entities.push_back(new_provider_entity(app, member, http_client));
    if (member == Member::LMStudio) {
      apply_configured_base(app, entities.back(), configured.lm_studio_api_base, "lm_studio_api_base");
    } else if (member == Member::Ollama) {
      apply_configured_base(app, entities.back(), configured.ollama_api_base, "ollama_api_base");
    }
  }
  return entities;
}

// Looks a member up by position: the third member of the table is created[2]. The reference points
// into the caller's list and is valid only as long as that list is.
const ProviderEntity& provider_entity_of(std::span<const ProviderEntity> created, Member member) {
  const auto* at = std::ranges::find(kProviderTable, member);
  // The length check keeps the index below inside the span. Order is not checked, so the span must
  // come from create_provider_entities or be arranged the same way.
  if (at == kProviderTable.end() || created.size() != kProviderTable.size()) {
    xlog::fatal("provider entities should be those of the provider table");
  }
  return created[static_cast<std::size_t>(at - kProviderTable.begin())];
}

void save_api_key(zuda::App& app, const ProviderEntity& provider, xstd::SharedString api_key) {
  app.update_entity(provider, [&](Provider& state, Context<Provider>& cx) {
    state.set_api_key_(std::move(api_key));
    cx.notify();
  });
}

// Clears the key and reads the base in one update, so the returned base belongs to the same state
// in which the key was removed.
xstd::SharedString delete_api_key(zuda::App& app, const ProviderEntity& provider) {
  return app.update_entity(provider, [](Provider& state, Context<Provider>& cx) {
    // nullopt stands for having no key, which an empty text would not say.
    state.set_api_key_(std::nullopt);
    cx.notify();
    return state.api_base();
  });
}

void save_api_base(zuda::App& app, const ProviderEntity& provider, xstd::SharedString api_base) {
  app.update_entity(provider, [&](Provider& state, Context<Provider>& cx) {
    state.set_api_base_(std::move(api_base));
    cx.notify();
  });
}

// Resets and reads in one update, so the caller gets the base in force after the reset and need
// not read the entity again.
xstd::SharedString reset_api_base(zuda::App& app, const ProviderEntity& provider) {
  return app.update_entity(provider, [](Provider& state, Context<Provider>&) {
    return state.reset_api_base_().api_base();
  });
}

void save_models(zuda::App& app, const ProviderEntity& provider, std::vector<api::Model> models) {
  app.update_entity(provider, [&](Provider& state, Context<Provider>& cx) {
    state.set_models_(std::move(models));
    cx.notify();
  });
}

// Takes a snapshot: later changes to the entity don't show in it, and work on it needs no access
// to the app.
Provider provider_copy(zuda::App& app, const ProviderEntity& provider) {
  return app.read_entity(provider, [](const Provider& state, Context<Provider>&) { return state; });
}

// A WeakApp may outlive its App, so this form returns a Result where the one above returns the
// Provider itself.
xstd::Result<Provider> provider_copy(const zuda::WeakApp& app, const ProviderEntity& provider) {
  return app.read_entity(provider, [](const Provider& state, Context<Provider>&) { return state; });
}

// Ends in one of three ways: an error from the copy or the request, nullopt when the provider's
// models can't be updated, or the new models. Nothing is stored here; that is left to save_models.
zuda::future::Future<xstd::Result<std::optional<std::vector<api::Model>>>> refresh_models(
    zuda::future::Future<xstd::Result<Provider>> copy) {
  auto provider = co_await std::move(copy);
  XCO_TRY(provider);
  const bool updatable = provider->are_models_updatable();
  XLOG_DEBUG_T("lomira_ui::xsettings::ai_providers_section::xsubsection", "request_models, are_models_updatable={}",
               updatable);
  // nullopt means that no request was made. An empty vector is different: it is a reply that lists
  // no models, and storing it would replace the old list.
  if (!updatable) co_return std::nullopt;
  // The copy lives in the coroutine's frame and so outlasts the co_await below, should the request
  // refer to it.
  auto requesting = provider->request_models();
  auto models = co_await std::move(requesting);
  XCO_TRY(models);
  co_return std::move(*models);
}

}  // namespace ai::provider
