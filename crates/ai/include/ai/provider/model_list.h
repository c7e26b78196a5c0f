#pragma once

// The model lists LM Studio, OpenRouter and PublicAI publish, as read from
// their replies, and their conversion into the models the picker offers.
//
//   auto list = xstd::json::from_str<model_list::open_router::ModelsResponse>(body);
//   std::vector<api::Model> models = model_list::api_models_from_open_router_models(std::move(list->data));
//   std::ranges::stable_sort(models, model_list::name_less);
//
// Reading is strict: every listed field is checked even where nothing reads
// it, a repeated key or a wrong type fails, and one bad entry rejects the
// whole list, so a list is taken whole or not at all. Keys a record does not
// list are skipped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ai/api/model.h"
#include "http_client/async_body.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::provider::model_list {

// The longest list a server may send (every member's, Ollama's too): many
// times the longest list published today, yet small enough that a server
// that never stops sending costs little.
inline constexpr http_client::BodyLimit kModelListLimit{16 << 20, "the model list"};

namespace open_router {

struct ModelArchitecture {
  std::vector<std::string> input_modalities = {};
};

struct Model {
  xstd::SharedString id;
  xstd::SharedString name;
  std::int64_t created = 0;
  xstd::SharedString description;
  std::optional<std::uint64_t> context_length = {};
  // May be left out, not null.
  std::vector<std::string> supported_parameters = {};
  std::optional<ModelArchitecture> architecture = {};
};

struct ModelsResponse {
  std::vector<Model> data;
};

constexpr auto json_schema(std::type_identity<ModelArchitecture>) {
  using xstd::json::member;
  return xstd::json::record(member("input_modalities", &ModelArchitecture::input_modalities).or_default());
}
constexpr auto json_schema(std::type_identity<Model>) {
  using xstd::json::member;
  return xstd::json::record(member("id", &Model::id), member("name", &Model::name), member("created", &Model::created),
                            member("description", &Model::description),
                            member("context_length", &Model::context_length),
                            member("supported_parameters", &Model::supported_parameters).or_default(),
                            member("architecture", &Model::architecture));
}
constexpr auto json_schema(std::type_identity<ModelsResponse>) {
  return xstd::json::record(xstd::json::member("data", &ModelsResponse::data));
}

}  // namespace open_router

namespace public_ai {

struct Model {
  xstd::SharedString id;
  xstd::SharedString object;
  std::int64_t created = 0;
  xstd::SharedString owned_by;
};

struct ModelsResponse {
  std::vector<Model> data;
};

constexpr auto json_schema(std::type_identity<Model>) {
  using xstd::json::member;
  return xstd::json::record(member("id", &Model::id), member("object", &Model::object),
                            member("created", &Model::created), member("owned_by", &Model::owned_by));
}
constexpr auto json_schema(std::type_identity<ModelsResponse>) {
  return xstd::json::record(xstd::json::member("data", &ModelsResponse::data));
}

}  // namespace public_ai

namespace lm_studio {

struct Model {
  xstd::SharedString id;
  xstd::SharedString object;
  xstd::SharedString type;
  xstd::SharedString publisher;
  xstd::SharedString arch;
  xstd::SharedString compatibility_type;
  xstd::SharedString quantization;
  xstd::SharedString state;
  std::int64_t max_context_length = 0;
};

struct ModelsResponse {
  std::vector<Model> data;
};

constexpr auto json_schema(std::type_identity<Model>) {
  using xstd::json::member;
  return xstd::json::record(member("id", &Model::id), member("object", &Model::object), member("type", &Model::type),
                            member("publisher", &Model::publisher), member("arch", &Model::arch),
                            member("compatibility_type", &Model::compatibility_type),
                            member("quantization", &Model::quantization), member("state", &Model::state),
                            member("max_context_length", &Model::max_context_length));
}
constexpr auto json_schema(std::type_identity<ModelsResponse>) {
  return xstd::json::record(xstd::json::member("data", &ModelsResponse::data));
}

}  // namespace lm_studio

// Every entry, named by display_name_from_open_router_name; no modalities,
// nothing enabled. Sort the result with name_less.
std::vector<api::Model> api_models_from_open_router_models(std::vector<open_router::Model> models);
// The entries whose object is "model" and type "llm" or "vlm": text in and
// out, enabled, reasoning when the id holds "gpt-oss-20b".
std::vector<api::Model> api_models_from_lm_studio_models(std::vector<lm_studio::Model> models);
// The entries whose object is "model" and whose id holds neither
// "meta-llama" nor "Cohere" (case matters): text in and out.
std::vector<api::Model> api_models_from_public_ai_models(std::vector<public_ai::Model> models);

// The text after the last ":" (all of it without one), white space trimmed:
// "Vendor: Model" gives "Model".
xstd::SharedString display_name_from_open_router_name(std::string_view name);

// Names compared as bytes: "Zeta" before "alpha", "ab" before "abc".
bool name_less(const api::Model& a, const api::Model& b);

}  // namespace ai::provider::model_list
