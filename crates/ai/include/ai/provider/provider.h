#pragma once

// Provider: one AI provider the program talks to, as a value.
//
// The set is fixed and closed: the eleven Members below. What never changes
// about a member (its id, display name, setup instructions, default API base,
// icon and capabilities) is its Descriptor, one row of a constant table. What
// the user changes is the Provider value: its API base, its API key and its
// model list, beside the HTTP client every request of it goes through.
//
// ProviderLike, the operations every caller uses
// ----------------------------------------------
// The settings window, the model picker, the application state and the
// conversation engine reach a provider only through these member functions;
// each answers by the member's descriptor and state.
//
//   id, name, instructions, icon           the descriptor's texts
//   api_base, set_api_base_,               the base requests append their
//     reset_api_base_, validate_api_base,    paths to (as text, less its
//     is_api_base_configurable               trailing slashes); kept as typed
//   api_key, set_api_key_,                 the user's key
//     validate_api_key, is_api_key_configurable
//   models, set_models_,                   what the picker offers
//     are_models_updatable
//   request_models                         the model list, fetched from the
//                                          provider or the built-in one
//   request_stream_language,               chat, images, speech: the network
//     request_image, request_audio           operations
//
// Rules:
// - Setters never fail. One that does not apply to a member drops its
//   argument: Ollama keeps no key, catalogue members keep their catalogue.
//   LM Studio stores a key although its key is not configurable.
// - set_api_base_ stores any text; the settings window checks a base with
//   validate_api_base first, and start-up checks configured bases
//   (provider_entity.h). Ollama's server address follows the base: the base
//   parsed, ending in "/". A base that does not parse leaves Ollama without an
//   address, and its requests fail with the reason instead of going elsewhere.
// - models() of OpenRouter and PublicAI is their placeholder model while
//   their key is absent or blank; that of LM Studio and Ollama is their
//   placeholder until a list was stored. The placeholders are built once per
//   process, on first use, safely from any thread.
// - A request kind a member does not support fails with its display name and
//   " does not support stream language request" (" image request",
//   " speech request") before anything is sent.
//
// Threads and ownership: a Provider is a plain value. Each lives in one entity
// (provider_entity.h), written on the main thread; work that leaves the main
// thread runs on a copy taken there, which shares the texts and the HTTP
// client and copies the model list. The network operations take their own
// copy, so the future they return may outlive the value they were called on.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ai/api/ai_icon.h"
#include "ai/api/model.h"
#include "ai/api/request.h"
#include "ai/api/response.h"
#include "ai/provider/response_stream.h"
#include "http_client/http_client.h"
#include "http_client/uri.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/future/future.h"

namespace ai::provider {

enum class Member : std::uint8_t {
  OpenAI,
  HuggingFace,
  Stability,
  OpenRouter,
  Anthropic,
  GoogleAI,
  PublicAICo,
  XAI,
  LMStudio,
  Vercel,
  Ollama,
};

// What a member can do; fixed, no setting changes it.
struct Capabilities {
  bool is_api_key_configurable = false;
  bool is_api_base_configurable = false;
  // The model list comes from the provider's server, not a catalogue.
  bool are_models_updatable = false;
  bool stream_language = false;
  bool image = false;
  bool speech = false;
};

struct Descriptor {
  Member member;
  // The stable key the rest of the program (stored threads, the picker) uses.
  std::string_view id;
  std::string_view name;
  // Markdown shown in the member's section of the settings window.
  std::string_view instructions;
  // Without a final "/": requests append paths that begin with one.
  std::string_view default_api_base;
  api::AiIcon icon;
  Capabilities capabilities;
};

// Every member's descriptor, in member order.
std::span<const Descriptor> descriptors();
const Descriptor& descriptor(Member member);

// "Provide your " + name + " API key in settings to continue".
xstd::SharedString format_provide_api_key(std::string_view name);

// Ollama's server address for `api_base`: the base up to its path, with a
// final "/" ("http://localhost:11434" gives "http://localhost:11434/"), so
// "api/tags" lands under it. Fails when the base is no absolute URL.
xstd::Result<http_client::Uri> ollama_address(std::string_view api_base);

class Provider {
 public:
  static constexpr std::string_view type_name = "ai::provider::Provider";

  // A new `member` with its default base, no key and its built-in models
  // (none yet for the updatable ones), sending through `http_client`.
  Provider(Member member, std::shared_ptr<http_client::HttpClient> http_client);

  Member member() const { return member_; }
  const Descriptor& descriptor() const { return provider::descriptor(member_); }
  const std::shared_ptr<http_client::HttpClient>& http_client() const { return http_client_; }
  // Ollama's server address; none for a base that does not parse, and for
  // every other member.
  const std::optional<http_client::Uri>& ollama_address() const { return ollama_address_; }

  // ---- ProviderLike --------------------------------------------------------

  xstd::SharedString id() const;
  xstd::SharedString name() const;
  xstd::SharedString instructions() const;
  api::AiIcon icon() const { return descriptor().icon; }

  const xstd::SharedString& api_base() const { return api_base_; }
  // Fails with "API base should be a valid URL" (over the reason) unless
  // `candidate` is an absolute http or https URL with a host: requests could
  // reach nothing else. Ollama also takes the candidate as its
  // base, which is why this changes the value: check on a copy.
  xstd::Result<void> validate_api_base(xstd::SharedString candidate);
  Provider& set_api_base_(xstd::SharedString api_base);
  // LM Studio and Ollama go back to their default base; the others keep theirs.
  Provider& reset_api_base_();
  bool is_api_base_configurable() const { return descriptor().capabilities.is_api_base_configurable; }

  const std::optional<xstd::SharedString>& api_key() const { return api_key_; }
  // A blank key fails with "Please enter an API key"; any other is the
  // provider's to judge.
  xstd::Result<void> validate_api_key(const xstd::SharedString& candidate) const;
  // None clears the key.
  Provider& set_api_key_(std::optional<xstd::SharedString> api_key);
  bool is_api_key_configurable() const { return descriptor().capabilities.is_api_key_configurable; }

  // A new list: the catalogue, the stored list, or the member's placeholder.
  std::vector<api::Model> models() const;
  // OpenRouter, PublicAI and LM Studio store `models`; Ollama stores them as
  // text-only models; every other member keeps its catalogue.
  Provider& set_models_(std::vector<api::Model> models);
  bool are_models_updatable() const { return descriptor().capabilities.are_models_updatable; }

  // Whether `other` is this value or a copy of it that nothing changed since:
  // the same member, base, key and HTTP client and the very list stored
  // (compared by identity: a list stored again counts as a change, even with
  // equal models). Cheap whatever the lists' length.
  bool is_same_state(const Provider& other) const {
    return member_ == other.member_ && api_base_ == other.api_base_ && api_key_ == other.api_key_ &&
           models_ == other.models_ && http_client_ == other.http_client_;
  }

  // ---- Network operations --------------------------------------------------
  // Each runs on a copy of this value taken at the call: the future may
  // outlive the value, and a key or base changed meanwhile does not reach it.
  // Nothing is sent before the future is first polled; a missing key, a model
  // the member does not know or a key that cannot go in a header fails before
  // anything is sent. A failed status fails with the text of the provider's
  // error reply. Dropping the future abandons the exchange: a request whose
  // reply has not begun is cancelled at once.
  //
  // A chat reply streams as long as the model writes: only 300 seconds of
  // silence (or 30 to connect) cut it, and the cut arrives as an error item.
  // Every other request keeps the client's total timeout.

  // Members with a catalogue answer at once with models(); the others ask
  // their server.
  zuda::future::Future<xstd::Result<std::vector<api::Model>>> request_models() const;
  // A chat reply, item by item (response_stream.h); the result is ready once
  // the reply's head has come, nothing of its body read yet.
  zuda::future::Future<xstd::Result<ResponseStream>> request_stream_language(api::Request request) const;
  // One reply listing the generated images.
  zuda::future::Future<xstd::Result<api::Response>> request_image(api::ImageRequest request) const;
  // Speech for a text.
  zuda::future::Future<xstd::Result<api::AudioResponse>> request_audio(api::AudioRequest request) const;

 private:
  Member member_;
  xstd::SharedString api_base_;
  std::optional<xstd::SharedString> api_key_;
  // Absent until LM Studio or Ollama store a fetched list. Shared and never
  // changed in place, so copying a provider does not copy its list.
  std::shared_ptr<const std::vector<api::Model>> models_;
  std::shared_ptr<http_client::HttpClient> http_client_;
  std::optional<http_client::Uri> ollama_address_;
};

// A model offered by a provider: one row of the flat list the model pickers
// show, with the score the picker sorts by. The provider is one immutable
// record shared by every model of it, so a list of thousands of models holds
// each provider once and copying a row copies no provider.
class ProviderModel {
 public:
  // `provider` is never null.
  ProviderModel(std::shared_ptr<const Provider> provider, api::Model model)
      : model_(std::move(model)), provider_(std::move(provider)) {}
  ProviderModel(Provider provider, api::Model model)
      : ProviderModel(std::make_shared<const Provider>(std::move(provider)), std::move(model)) {}

  const api::Model& model() const { return model_; }
  api::Model& model_mut() { return model_; }
  const Provider& provider() const { return *provider_; }

  std::int64_t priority() const { return priority_; }
  [[nodiscard]] ProviderModel set_priority(std::int64_t priority) && {
    priority_ = priority;
    return std::move(*this);
  }

 private:
  api::Model model_;
  std::shared_ptr<const Provider> provider_;
  std::int64_t priority_ = 0;
};

// Highest priority first; equal priorities keep their order.
void sort_by_priority(std::vector<ProviderModel>& models);

}  // namespace ai::provider
