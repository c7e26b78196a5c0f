/*
 * Fetches a provider's current models and returns them as the common model type. exchange_models
 * picks the path, record type and converter by member; request_list then has fetch_list get the
 * body, parses it and hands the records to the converter. Ollama takes its own way through its
 * client. The first failure ends the chain and is returned in place of the list.
 */
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "ai/ollama/client.h"
#include "ai/provider/model_list.h"
#include "ai/provider/response_error.h"
#include "http_client/status.h"
#include "provider/exchange.h"
#include "provider/outgoing.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "xstd/json/codec.h"
#include "xstd/truncate.h"
#include "xstd/white_space.h"

// Model lists fetched from the members that publish theirs: one GET, the
// whole body read (up to the list's limit, or the error reply's on a failed
// status), the list read strictly and converted.

namespace ai::provider {

namespace model_list {
namespace {

api::LanguageModel text_model(xstd::SharedString id) {
  // The name is copied before the id is moved from, so both fields hold the same text.
  xstd::SharedString name = id;
  return api::LanguageModel{.id = std::move(id), .name = std::move(name)}
      .set_input_modalities({api::Modality::Text})
      .set_output_modalities({api::Modality::Text});
}

}  // namespace

std::vector<api::Model> api_models_from_open_router_models(std::vector<open_router::Model> models) {
  std::vector<api::Model> converted;
  // Nothing is filtered here, so the result has exactly one entry for each record.
  converted.reserve(models.size());
  for (open_router::Model& model : models) {
    converted.push_back(
        api::LanguageModel{.id = std::move(model.id), .name = display_name_from_open_router_name(model.name.view())});
  }
  return converted;
}

std::vector<api::Model> api_models_from_lm_studio_models(std::vector<lm_studio::Model> models) {
  std::vector<api::Model> converted;
  for (lm_studio::Model& model : models) {
    // Only records marked as models of type "llm" or "vlm" pass; a record of another type, such as
    // "embeddings", is dropped.
    if (model.object.view() != "model" || (model.type.view() != "llm" && model.type.view() != "vlm")) continue;
    // Read before the next statement moves the id out of the record. The match is on a part of the
    // id, so a publisher prefix or a suffix around the name does not matter.
    const bool reasoning = model.id.view().find("gpt-oss-20b") != std::string_view::npos;
    converted.push_back(text_model(std::move(model.id)).set_enabled(true).set_reasoning_supported(reasoning));
  }
  return converted;
}

std::vector<api::Model> api_models_from_public_ai_models(std::vector<public_ai::Model> models) {
  std::vector<api::Model> converted;
  for (public_ai::Model& model : models) {
    const std::string_view id = model.id.view();
    // The two name tests are case-sensitive and match anywhere in the id: "meta-llama/x" is
    // dropped, "Meta-Llama/x" is kept. They read a view of the id, so they have to come before the
    // id is moved into the converted model.
    if (model.object.view() != "model" || id.find("meta-llama") != std::string_view::npos ||
        id.find("Cohere") != std::string_view::npos) {
      continue;
    }
    converted.push_back(text_model(std::move(model.id)));
  }
  return converted;
}

xstd::SharedString display_name_from_open_router_name(std::string_view name) {
  // The last colon counts: "Maker: Model" gives "Model", and "A: B: C" gives "C". A name without a
  // colon is kept whole, apart from the white space at its ends.
  const std::size_t colon = name.rfind(':');
  const std::string_view last = colon == std::string_view::npos ? name : name.substr(colon + 1);
  return xstd::SharedString(xstd::trim_white_space(last));
}

// Compares bytes, not letters, so "Zeta" sorts before "alpha".
bool name_less(const api::Model& a, const api::Model& b) { return a.name().view() < b.name().view(); }

}  // namespace model_list

namespace {

using zuda::future::Future;

// "[Model…, Model…]".
std::string debug_list(const std::vector<api::Model>& models) {
  std::string text = "[";
  // The text is just "[" before the first model, so a size above 1 means that a separator is due.
  for (const api::Model& model : models) fmt::format_to(std::back_inserter(text), "{}{:?}", text.size() > 1 ? ", " : "", model);
  return text + "]";
}

// What sets one member's list request apart.
struct ListSource {
  // The views own nothing and are used after the coroutines have been suspended. Whatever they
  // point at must outlive the request, as the string literals in exchange_models do.
  std::string_view path;
  // Names the list in its errors: "<label> request models error".
  std::string_view label;
  // Where the body and the models are logged, if anywhere.
  std::string_view body_target;
  std::string_view models_target;
};

// The body of a GET of `path`, or the failure: a failed status gives
// "<label> request models error: <status line> <body>".
Future<xstd::Result<std::string>> fetch_list(Provider provider, ListSource source, bool with_key) {
  std::optional<outgoing::Field> authorization;
  if (with_key) {
    // A missing key ends the exchange before a request is built. Only the absence of a key is
    // tested here; a blank one would go on into the header.
    if (!provider.api_key()) co_return xstd::fail(format_provide_api_key(provider.descriptor().name).to_string());
    authorization = outgoing::bearer(provider.api_key()->view());
  }
  const std::string url = outgoing::url(provider.api_base(), source.path);
  const outgoing::Field accept{.name = "Accept", .value = "application/json"};
  // The authorization field is listed only when a key was asked for, so a list that needs none is
  // fetched without sending one.
  auto request = authorization ? outgoing::build(http_client::Method::GET, url, {accept, *authorization}, {})
                               : outgoing::build(http_client::Method::GET, url, {accept}, {});
  auto sending = outgoing::send_built(provider.http_client(), std::move(request));
  auto reply = co_await std::move(sending);
  XCO_TRY(reply);
  const std::uint16_t status = reply->status;
  const bool succeeded = is_success_status(status);
  // The status has to be known before the body is read, because it decides how many bytes are
  // accepted.
  auto reading = http_client::read_to_end(std::move(reply->body), succeeded ? model_list::kModelListLimit : kErrorBodyLimit);
  auto body = co_await std::move(reading);
  // When the body of a failed reply can't be read either, the status line is still put in front of
  // the read error. A read error after a successful status falls through to the check below and is
  // returned unchanged.
  if (!body && !succeeded) {
    co_return std::unexpected(std::move(body).error().context(
        fmt::format("{} request models error: {}", source.label, http_client::status::status_line(status))));
  }
  XCO_TRY(body);
  // Logged before the status is judged, so the body of an error reply reaches the log too.
  if (!source.body_target.empty()) XLOG_DEBUG_T(source.body_target, "body={}", xstd::log_preview(*body));
  if (!succeeded) {
    co_return xstd::fail("{} request models error: {} {}", source.label, http_client::status::status_line(status),
                         *body);
  }
  co_return std::move(*body);
}

template <typename List, typename Convert>
Future<xstd::Result<std::vector<api::Model>>> request_list(Provider provider, ListSource source, bool with_key,
                                                           Convert convert) {
  auto fetching = fetch_list(std::move(provider), source, with_key);
  auto body = co_await std::move(fetching);
  XCO_TRY(body);
  auto list = xstd::json::from_str<List>(*body);
  // A body that does not parse gets the same lead as a failed status, so both name the list they
  // came from.
  XCO_TRY_CONTEXT(list, fmt::format("{} request models error", source.label));
  std::vector<api::Model> models = convert(std::move(list->data));
  if (!source.models_target.empty()) {
    XLOG_DEBUG_T(source.models_target, "models.len={}, models={}", models.size(), xstd::log_preview(debug_list(models)));
  }
  co_return models;
}

std::vector<api::Model> sorted_open_router_models(std::vector<model_list::open_router::Model> records) {
  std::vector<api::Model> models = model_list::api_models_from_open_router_models(std::move(records));
  // Sorted after the conversion, so the order follows the shortened display names and not the part
  // before the colon. Models with equal names keep the order in which the service sent them.
  std::ranges::stable_sort(models, model_list::name_less);
  return models;
}

Future<xstd::Result<std::vector<api::Model>>> ollama_models(Provider provider) {
  auto address = ollama_address(provider.api_base());
  // A base that gives no usable address ends the exchange here, before anything is sent.
  XCO_TRY(address);
  auto listing = ollama::Client(std::move(*address), provider.http_client()).local_models();
  auto local = co_await std::move(listing);
  XCO_TRY(local);
  std::vector<api::Model> models;
  models.reserve(local->size());
  for (ollama::LocalModel& model : *local) models.push_back(ollama::api_model_from_local_model(std::move(model)));
  co_return models;
}

}  // namespace

Future<xstd::Result<std::vector<api::Model>>> exchange_models(Provider provider) {
  using namespace model_list;
  // LM Studio and OpenRouter are asked without a key, PublicAI.co with one. The member is read
  // before any branch moves the provider away. A new member that publishes a list needs its own
  // case, or it would be asked as an Ollama server.
  switch (provider.member()) {
    case Member::LMStudio:
      return request_list<lm_studio::ModelsResponse>(
          std::move(provider),
          {"/api/v0/models", "LM Studio", "ai::provider::lm_studio::provider", "ai::provider::lm_studio::provider"},
          false, &api_models_from_lm_studio_models);
    case Member::OpenRouter:
      // Both log targets are empty, so neither the body nor the models of this list are logged by
      // these functions.
      return request_list<open_router::ModelsResponse>(std::move(provider), {"/api/v1/models", "OpenRouter", {}, {}},
                                                       false, &sorted_open_router_models);
    case Member::PublicAICo:
      return request_list<public_ai::ModelsResponse>(
          std::move(provider), {"/v1/models", "PublicAI.co", {}, "ai::provider::publicai_co::provider"}, true,
          &api_models_from_public_ai_models);
    default: return ollama_models(std::move(provider));
  }
}

}  // namespace ai::provider
