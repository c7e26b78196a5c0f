/*
 * Converts a neutral request into a Google AI request and prints the result for debugging.
 * Request::try_from looks up the model first, because an unknown id fails the conversion and the
 * model decides which response modalities are asked for. The output limit must be settled before
 * the thinking budget, which is capped by it. The debug form is put together from small printers
 * for lists and options, each given a function that shows one value.
 */
#include "ai/google_ai/request.h"

#include <algorithm>

#include <string>
#include <utility>

#include "api/debug_option.h"
#include "xstd/json/codec.h"
#include "xstd/overloaded.h"
#include "xstd/truncate.h"

namespace ai::google_ai {
namespace {

// The wire fields are unsigned: a negative setting is left out.
std::optional<std::uint64_t> unsigned_setting(std::optional<std::int64_t> value) {
  // The sign is tested before the cast, which would turn -1 into 18446744073709551615. Zero passes
  // through as 0.
  if (!value || *value < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*value);
}

}  // namespace

bool is_image_model(Model model) {
  // With no default label, a compiler that checks switches can point out a model added to the enum
  // but not sorted here.
  switch (model) {
    case Model::Gemini3ProImagePreview:
    case Model::Gemini25FlashImage:
    case Model::Gemini20FlashImageGeneration: return true;
    case Model::Gemini3ProPreview:
    case Model::Gemini25Pro:
    case Model::Gemini25Flash:
    case Model::Gemini20Flash:
    case Model::Gemini20FlashLite: return false;
  }
  // Reached only by a value outside the listed models, which then counts as text only.
  return false;
}

// The budget before any cap: Request::try_from lowers it when the output limit is small.
std::uint32_t thinking_budget(api::ReasoningEffort effort) {
  switch (effort) {
    case api::ReasoningEffort::Low: return 5000;
    case api::ReasoningEffort::Medium: return 10000;
    case api::ReasoningEffort::High: return 20000;
  }
  // A value that is none of the three gets the same budget as Low.
  return 5000;
}

xstd::Result<Request> Request::try_from(api::Request request) {
  auto model = api::model_from_id<Model>(request.model_id.view());
  if (!model) return std::unexpected(std::move(model).error());

  Request converted;
  converted.model = *model;

  converted.contents.reserve(request.messages.size());
  for (auto& message : request.messages) converted.contents.push_back(Content::from(std::move(message)));

  // The system prompt has a field of its own and does not go among the contents, where a message
  // is either User or Model.
  if (request.system_prompt) {
    converted.system_instruction = SystemInstruction{{TextPart{std::move(*request.system_prompt)}}};
  }

  GenerationConfig config;
  // An image model is asked for text as well as images, so its reply may mix both.
  config.response_modalities = is_image_model(*model)
                                   ? std::vector{ResponseModality::Text, ResponseModality::Image}
                                   : std::vector{ResponseModality::Text};
  config.max_output_tokens = unsigned_setting(request.output_token_limit);
  // Passed on unscaled, unlike in the chat-completions request.
  config.temperature = request.temperature;
  config.top_p = request.top_p;
  config.top_k = unsigned_setting(request.top_k);
  if (request.reasoning_effort) {
    std::uint64_t budget = thinking_budget(*request.reasoning_effort);
    // Thinking gets at most half of the output limit: High with a limit of 8192 gives min(20000,
    // 4096) = 4096. Integer division makes the budget 0 for a limit of 1. Without a limit the full
    // budget stands.
    if (config.max_output_tokens) budget = std::min(budget, *config.max_output_tokens / 2);
    // The cast loses nothing: the budget began as a 32-bit value and can only have shrunk.
    config.thinking_config = ThinkingConfig{static_cast<std::uint32_t>(budget)};
  }
  converted.generation_config = std::move(config);

  // The list is present in every converted request and stays empty when web search is off or
  // unset.
  converted.tools.emplace();
  if (request.is_web_search_enabled.value_or(false)) converted.tools->push_back(GoogleSearchTool{});
  return converted;
}

}  // namespace ai::google_ai

// ---- debug form -----------------------------------------------------------------

namespace {

namespace google_ai = ai::google_ai;
using ai::api::detail::debug_option;

// Shows values as "[a, b]", with the separator before each value but the first; an empty list
// gives "[]".
template <typename T, typename Show>
std::string shown_list(const std::vector<T>& values, Show show) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ", ";
    text += show(values[i]);
  }
  return text + "]";
}

// Calls show only when there is a value, so the printers passed in need not handle an absent one.
template <typename T, typename Show>
std::string shown_option(const std::optional<T>& value, Show show) {
  return value ? "Some(" + show(*value) + ")" : std::string("None");
}

std::string shown_part(const google_ai::Part& part) { return fmt::format("{:?}", part); }

// Fields holding a list or a struct go through shown_option with a printer of their own; the plain
// numbers go through debug_option.
std::string shown_config(const google_ai::GenerationConfig& config) {
  const auto modality = [](google_ai::ResponseModality modality) {
    return std::string(modality == google_ai::ResponseModality::Text ? "Text" : "Image");
  };
  const auto quoted = [](const std::string& text) { return xstd::debug_quoted(text); };
  const auto thinking = [](const google_ai::ThinkingConfig& thinking) {
    return fmt::format("ThinkingConfig {{ thinking_budget: {} }}", thinking.thinking_budget);
  };
  return fmt::format(
      "GenerationConfig {{ response_modalities: {}, candidate_count: {}, stop_sequences: {}, max_output_tokens: {}, "
      "temperature: {}, top_p: {}, top_k: {}, thinking_config: {} }}",
      shown_option(config.response_modalities, [&](const auto& list) { return shown_list(list, modality); }),
      debug_option(config.candidate_count),
      shown_option(config.stop_sequences, [&](const auto& list) { return shown_list(list, quoted); }),
      debug_option(config.max_output_tokens), debug_option(config.temperature), debug_option(config.top_p),
      debug_option(config.top_k), shown_option(config.thinking_config, thinking));
}

// Function declarations are shown by name alone; the rest of each declaration is left out.
std::string shown_tool(const google_ai::Tool& tool) {
  return std::visit(xstd::Overloaded{
                        [](const google_ai::FunctionDeclarationsTool& declarations) {
                          return fmt::format("FunctionDeclarations({})",
                                             shown_list(declarations.function_declarations, [](const auto& function) {
                                               return xstd::debug_quoted(function.name);
                                             }));
                        },
                        [](const google_ai::GoogleSearchTool&) { return std::string("GoogleSearch"); },
                    },
                    static_cast<const google_ai::Tool::variant&>(tool));
}

// Settings and tool config are never built by the conversion: their debug
// form is their JSON.
template <typename T>
std::string shown_json(const T& value) {
  return xstd::json::to_string(value);
}

}  // namespace

// shown_json is passed with its type spelled out, because Show cannot be deduced from the bare
// name of a template.
fmt::format_context::iterator fmt::formatter<google_ai::Request>::format(const google_ai::Request& request,
                                                                         fmt::format_context& ctx) const {
  return fmt::format_to(
      ctx.out(),
      "Request {{ model: {:?}, contents: {}, system_instruction: {}, generation_config: {}, safety_settings: {}, "
      "tools: {}, tool_config: {} }}",
      request.model, shown_list(request.contents, [](const auto& content) { return fmt::format("{:?}", content); }),
      shown_option(request.system_instruction,
                   [](const auto& system) {
                     return fmt::format("SystemInstruction {{ parts: {} }}", shown_list(system.parts, shown_part));
                   }),
      shown_option(request.generation_config, shown_config),
      shown_option(request.safety_settings, shown_json<std::vector<google_ai::SafetySetting>>),
      shown_option(request.tools, [](const auto& tools) { return shown_list(tools, shown_tool); }),
      shown_option(request.tool_config, shown_json<google_ai::ToolConfig>));
}
