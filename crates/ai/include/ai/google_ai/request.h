#pragma once

// The body of a Google AI streaming generate-content request, and its
// conversion from the provider-neutral request.
//
//   auto request = XTRY(google_ai::Request::try_from(std::move(neutral)));
//   std::string body = xstd::json::to_string(request);
//
// Members are camelCase and written in declaration order; an absent optional
// is left out, a present list is written even when empty, and a float that
// is not finite is written as null.
//
// What try_from decides:
// - model: the id parsed exactly; any other id fails with "Matching variant
//   not found" and nothing is built.
// - contents: one per message, in order, "user" or "model"; parts that have
//   no form here are dropped (a message of links only has "parts": []).
// - systemInstruction: the system prompt as one text part, when there is one.
// - generationConfig, always: "responseModalities" ["TEXT"], or ["TEXT",
//   "IMAGE"] for the image models; the output limit, temperature, top_p and
//   top_k as stored, unscaled (a negative limit or top_k is left out); the
//   thinking budget of the effort (low 5000, medium 10000, high 20000), at
//   most half the output limit when there is one: the model's thoughts count
//   within the limit, and the answer needs the other half.
// - tools, always: [] or, with web search on, [{"googleSearch":{}}].
// - safety settings and tool config stay absent.
//
// "{:?}" writes the debug form of Request that the request log line uses;
// texts in it are cut to the debug length.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "ai/api/catalogue_json.h"
#include "ai/api/debug_form.h"
#include "ai/api/request.h"
#include "ai/google_ai/content.h"
#include "ai/google_ai/models.h"
#include "ai/google_ai/safety.h"
#include "xstd/error.h"
#include "xstd/json/schema.h"
#include "xstd/json/value.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::google_ai {

struct SystemInstruction {
  std::vector<Part> parts;
};

enum class ResponseModality : std::uint8_t { Text, Image };

struct ThinkingConfig {
  std::uint32_t thinking_budget = 0;
};

struct GenerationConfig {
  std::optional<std::vector<ResponseModality>> response_modalities = {};
  std::optional<std::uint64_t> candidate_count = {};
  std::optional<std::vector<std::string>> stop_sequences = {};
  std::optional<std::uint64_t> max_output_tokens = {};
  std::optional<double> temperature = {};
  std::optional<double> top_p = {};
  std::optional<std::uint64_t> top_k = {};
  std::optional<ThinkingConfig> thinking_config = {};
};

enum class HarmBlockThreshold : std::uint8_t {
  Unspecified,
  BlockLowAndAbove,
  BlockMediumAndAbove,
  BlockOnlyHigh,
  BlockNone,
};

struct SafetySetting {
  HarmCategory category = HarmCategory::Unspecified;
  HarmBlockThreshold threshold = HarmBlockThreshold::Unspecified;
};

struct FunctionDeclaration {
  std::string name;
  std::string description;
  // The JSON schema of the arguments, written as it is held.
  xstd::json::Value parameters;
};

struct FunctionDeclarationsTool {
  std::vector<FunctionDeclaration> function_declarations;
};

// {"googleSearch": {}}: the service's own web search.
struct GoogleSearchTool {
  std::map<std::string, xstd::json::Value> google_search;
};

struct Tool : std::variant<FunctionDeclarationsTool, GoogleSearchTool> {
  using variant::variant;
};

enum class FunctionCallingMode : std::uint8_t { Auto, Any, None };

struct FunctionCallingConfig {
  FunctionCallingMode mode = FunctionCallingMode::Auto;
  std::optional<std::vector<std::string>> allowed_function_names = {};
};

struct ToolConfig {
  FunctionCallingConfig function_calling_config;
};

struct Request {
  Model model = Model::Gemini25Flash;
  std::vector<Content> contents = {};
  std::optional<SystemInstruction> system_instruction = {};
  std::optional<GenerationConfig> generation_config = {};
  std::optional<std::vector<SafetySetting>> safety_settings = {};
  std::optional<std::vector<Tool>> tools = {};
  std::optional<ToolConfig> tool_config = {};

  static xstd::Result<Request> try_from(api::Request request);
};

// Whether `model` answers with images as well as text.
bool is_image_model(Model model);

// The thinking budget of a reasoning effort.
std::uint32_t thinking_budget(api::ReasoningEffort effort);

// ---- JSON forms ---------------------------------------------------------------

constexpr auto json_schema(std::type_identity<SystemInstruction>) {
  return xstd::json::record(xstd::json::member("parts", &SystemInstruction::parts));
}

constexpr auto json_schema(std::type_identity<ResponseModality>) {
  return xstd::json::enumeration<ResponseModality>({{ResponseModality::Text, "TEXT"}, {ResponseModality::Image, "IMAGE"}});
}

constexpr auto json_schema(std::type_identity<ThinkingConfig>) {
  return xstd::json::record(xstd::json::member("thinkingBudget", &ThinkingConfig::thinking_budget));
}

constexpr auto json_schema(std::type_identity<GenerationConfig>) {
  using xstd::json::member;
  return xstd::json::record(member("responseModalities", &GenerationConfig::response_modalities),
                            member("candidateCount", &GenerationConfig::candidate_count),
                            member("stopSequences", &GenerationConfig::stop_sequences),
                            member("maxOutputTokens", &GenerationConfig::max_output_tokens),
                            member("temperature", &GenerationConfig::temperature),
                            member("topP", &GenerationConfig::top_p), member("topK", &GenerationConfig::top_k),
                            member("thinkingConfig", &GenerationConfig::thinking_config));
}

constexpr auto json_schema(std::type_identity<HarmBlockThreshold>) {
  return xstd::json::enumeration<HarmBlockThreshold>({
      {HarmBlockThreshold::Unspecified, "HARM_BLOCK_THRESHOLD_UNSPECIFIED"},
      {HarmBlockThreshold::BlockLowAndAbove, "BLOCK_LOW_AND_ABOVE"},
      {HarmBlockThreshold::BlockMediumAndAbove, "BLOCK_MEDIUM_AND_ABOVE"},
      {HarmBlockThreshold::BlockOnlyHigh, "BLOCK_ONLY_HIGH"},
      {HarmBlockThreshold::BlockNone, "BLOCK_NONE"},
  });
}

constexpr auto json_schema(std::type_identity<SafetySetting>) {
  using xstd::json::member;
  return xstd::json::record(member("category", &SafetySetting::category),
                            member("threshold", &SafetySetting::threshold));
}

constexpr auto json_schema(std::type_identity<FunctionDeclaration>) {
  using xstd::json::member;
  return xstd::json::record(member("name", &FunctionDeclaration::name),
                            member("description", &FunctionDeclaration::description),
                            member("parameters", &FunctionDeclaration::parameters));
}

constexpr auto json_schema(std::type_identity<FunctionDeclarationsTool>) {
  return xstd::json::record(
      xstd::json::member("functionDeclarations", &FunctionDeclarationsTool::function_declarations));
}
constexpr auto json_schema(std::type_identity<GoogleSearchTool>) {
  return xstd::json::record(xstd::json::member("googleSearch", &GoogleSearchTool::google_search));
}
constexpr auto json_schema(std::type_identity<Tool>) { return xstd::json::untagged(); }

constexpr auto json_schema(std::type_identity<FunctionCallingMode>) {
  return xstd::json::enumeration<FunctionCallingMode>(
      {{FunctionCallingMode::Auto, "auto"}, {FunctionCallingMode::Any, "any"}, {FunctionCallingMode::None, "none"}});
}

constexpr auto json_schema(std::type_identity<FunctionCallingConfig>) {
  using xstd::json::member;
  return xstd::json::record(member("mode", &FunctionCallingConfig::mode),
                            member("allowedFunctionNames", &FunctionCallingConfig::allowed_function_names));
}

constexpr auto json_schema(std::type_identity<ToolConfig>) {
  return xstd::json::record(xstd::json::member("functionCallingConfig", &ToolConfig::function_calling_config));
}

constexpr auto json_schema(std::type_identity<Request>) {
  using xstd::json::member;
  return xstd::json::record(member("model", &Request::model), member("contents", &Request::contents),
                            member("systemInstruction", &Request::system_instruction),
                            member("generationConfig", &Request::generation_config),
                            member("safetySettings", &Request::safety_settings), member("tools", &Request::tools),
                            member("toolConfig", &Request::tool_config));
}

}  // namespace ai::google_ai

template <>
struct fmt::formatter<ai::google_ai::Request> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::google_ai::Request& request, fmt::format_context& ctx) const;
};
