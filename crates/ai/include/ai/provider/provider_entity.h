#pragma once

// The provider entities: each provider lives in one application entity, so
// that whatever shows it (the settings sections, the model pickers, the chat
// window) is redrawn when it changes.
//
// Life cycle:
// - Start-up creates the eleven entities in a fixed order (the order the
//   pickers list them in) and applies the bases the configuration holds for
//   the two local servers; a base that is no valid URL is skipped with a
//   warning, so the provider keeps its default.
// - From then on only the writes below change an entity. Each runs one
//   update on the main thread and notifies the entity's observers, except a
//   base reset: it hands the restored base back to its caller instead, so the
//   reset alone triggers no configuration write.
// - Work that leaves the main thread (requests, model lists, validation) takes
//   a copy first; a key or base changed meanwhile does not reach work under
//   way.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ai/api/model.h"
#include "ai/provider/provider.h"
#include "http_client/http_client.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/future/future.h"

namespace ai::provider {

using ProviderEntity = zuda::Entity<Provider>;

// One constructor per member: the entity of a new Provider (default base, no
// key, built-in models) sending through `http_client`.
ProviderEntity open_ai_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app);
ProviderEntity hugging_face_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app);
ProviderEntity stability_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app);
ProviderEntity open_router_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app);
ProviderEntity anthropic_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app);
ProviderEntity google_ai_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app);
ProviderEntity publicai_co_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app);
ProviderEntity x_ai_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app);
ProviderEntity vercel_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app);
ProviderEntity lm_studio_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app);
ProviderEntity ollama_provider_entity(std::shared_ptr<http_client::HttpClient> http_client, zuda::App& app);

// The bases the configuration file holds for the local servers, if any.
struct ConfiguredApiBases {
  std::optional<xstd::SharedString> lm_studio_api_base = {};
  std::optional<xstd::SharedString> ollama_api_base = {};
};

// The provider table: the members that get an entity, in the order they are
// created, listed in the application's provider list and offered by the
// pickers. The one place that order is written down.
inline constexpr std::array kProviderTable = {
    Member::OpenAI,    Member::HuggingFace, Member::Stability, Member::OpenRouter, Member::Anthropic, Member::GoogleAI,
    Member::PublicAICo, Member::XAI,        Member::Vercel,    Member::LMStudio,   Member::Ollama,
};

// Start-up: one entity per member of the provider table, in its order, LM
// Studio and Ollama with their configured bases. A configured base is applied
// without a notification.
std::vector<ProviderEntity> create_provider_entities(zuda::App& app,
                                                     std::shared_ptr<http_client::HttpClient> http_client,
                                                     const ConfiguredApiBases& configured);

// The entity of `member` (of the provider table) among those
// create_provider_entities made.
const ProviderEntity& provider_entity_of(std::span<const ProviderEntity> created, Member member);

// A key saved in the settings or read back from the credential store.
void save_api_key(zuda::App& app, const ProviderEntity& provider, xstd::SharedString api_key);
// Clears the key; returns the base, which names the key's credential item.
xstd::SharedString delete_api_key(zuda::App& app, const ProviderEntity& provider);
void save_api_base(zuda::App& app, const ProviderEntity& provider, xstd::SharedString api_base);
// Restores the default base (LM Studio, Ollama) without notifying; returns
// the base now in effect.
xstd::SharedString reset_api_base(zuda::App& app, const ProviderEntity& provider);
// A fetched model list.
void save_models(zuda::App& app, const ProviderEntity& provider, std::vector<api::Model> models);

// The settings window's refresh once a key or base was saved, on the copy
// `copy` yields: its list from its server, or none when its models are not
// updatable (nothing is sent then); the copy's failure as it is.
zuda::future::Future<xstd::Result<std::optional<std::vector<api::Model>>>> refresh_models(
    zuda::future::Future<xstd::Result<Provider>> copy);

// A copy of the provider for work off the main thread.
Provider provider_copy(zuda::App& app, const ProviderEntity& provider);
// The same from a task; fails with "app was released" once the app is gone.
xstd::Result<Provider> provider_copy(const zuda::WeakApp& app, const ProviderEntity& provider);

}  // namespace ai::provider
