/*
 * Turns the provider-neutral request into Anthropic's request, and prints the Anthropic types for
 * debugging. Request::from drives the conversion: it fixes the thinking budget first, since the
 * token limit and the sampling settings depend on it, then converts the messages one by one
 * through Message::from and part_from_api_part. Strings are moved out of the neutral request,
 * which is consumed on the way. The formatters in the second half nest the same way, from request
 * to message to content to part, and share the small shown_ helpers.
 */
#include "ai/anthropic/request.h"

#include <algorithm>
#include <string>
#include <utility>

#include "ai/anthropic/models.h"
#include "ai/api/catalogue.h"
#include "api/debug_option.h"
#include "api/wire_message.h"
#include "xstd/json/codec.h"
#include "xstd/overloaded.h"
#include "xstd/truncate.h"

namespace ai::anthropic {
namespace {

// The service refuses a lower top_p while thinking.
constexpr double kLowestTopPWithThinking = 0.95;

// Below 0 becomes 0, above 1 becomes 1; NaN stays NaN (written as null).
double clamp_unit(double value) {
  // Both comparisons are false for NaN, which is how it passes through unchanged.
  if (value < 0.0) value = 0.0;
  if (value > 1.0) value = 1.0;
  return value;
}

}  // namespace

// Plain text is empty without characters, a list without parts. A list holding one empty text part
// therefore counts as filled.
bool Content::empty() const {
  return std::visit([](const auto& form) { return form.empty(); }, static_cast<const variant&>(*this));
}

// The shared helper is given the two message types it may build and part_from_api_part, which
// decides what has an Anthropic form.
Message Message::from(api::Message message) {
  return api::detail::wire_message_from<Message, UserMessage, AssistantMessage>(std::move(message),
                                                                               &part_from_api_part);
}

// Returns a reference into this message, so it must not outlive it. The lambda's spelled-out
// return type matters: with a deduced one it would return a copy, and the reference handed out
// would dangle.
const Content& Message::content() const {
  return std::visit([](const auto& message) -> const Content& { return message.content; },
                    static_cast<const variant&>(*this));
}

// Text and base64 files are converted, with their strings moved out of the part; all other kinds
// give nullopt. Because the last handler accepts anything, a new kind of api::Part compiles
// without a change here and yields nullopt until it gets a handler of its own.
std::optional<Part> part_from_api_part(api::Part part) {
  return std::visit(xstd::Overloaded{
                        [](api::Text& text) -> std::optional<Part> { return part::Text{std::move(text.text)}; },
                        [](api::Base64File& file) -> std::optional<Part> {
                          // The service checks the declared type against the bytes.
                          const auto media_type = xstd::SharedString::from_static(file.media_type());
                          return part::Image{ImageSource{"base64", media_type, std::move(file.base64)}};
                        },
                        [](auto&) -> std::optional<Part> { return std::nullopt; },
                    },
                    static_cast<api::Part::variant&>(part));
}

// The most output tokens to ask of a model. An id outside the catalogue gets 4096, the lowest
// figure in the table, so an unknown model is asked for no more than the smallest known one.
std::int64_t max_output_tokens(std::string_view model_id) {
  const auto model = api::model_from_id<LanguageModel>(model_id);
  if (!model) return 4096;
  // Without a default case the compiler can warn when a model is added to the enum but not here.
  switch (*model) {
    case LanguageModel::ClaudeOpus45: return 32000;
    case LanguageModel::ClaudeSonnet45: return 64000;
    case LanguageModel::ClaudeHaiku45: return 8192;
    case LanguageModel::ClaudeOpus41: return 32000;
    case LanguageModel::ClaudeOpus4: return 32000;
    case LanguageModel::ClaudeSonnet4: return 64000;
    case LanguageModel::Claude37Sonnet: return 64000;
    case LanguageModel::Claude35Haiku: return 8192;
    case LanguageModel::Claude3Haiku: return 4096;
  }
  // Reached only by a value that is none of the enumerators.
  return 4096;
}

// Tokens the model may spend on thinking at each effort. Request::from also uses the figure as a
// floor for max_tokens.
std::uint32_t thinking_budget(api::ReasoningEffort effort) {
  switch (effort) {
    case api::ReasoningEffort::Low: return 2000;
    case api::ReasoningEffort::Medium: return 5000;
    case api::ReasoningEffort::High: return 8000;
  }
  return 2000;
}

// Builds the whole request; fields not assigned below, such as stream, keep their defaults. An
// engaged budget means that thinking is on, and each later choice tests it rather than the effort.
Request Request::from(api::Request request) {
  Request converted;
  std::optional<std::uint32_t> budget;
  if (request.reasoning_effort) {
    budget = thinking_budget(*request.reasoning_effort);
    converted.thinking = Thinking{.budget_tokens = budget};
  }

  // The id is read here and moved away at the end, so this lookup has to stay ahead of that move.
  const std::int64_t model_limit = max_output_tokens(request.model_id.view());
  const std::int64_t cap = request.output_token_limit ? std::min(*request.output_token_limit, model_limit) : model_limit;
  // The service counts thinking within max_tokens and wants the budget to be smaller, so with
  // thinking on the cap is raised to at least budget + 1. A caller's limit of 1000 at Medium
  // effort gives max(1000, 5001) = 5001; a cap of 64000 stays as it is.
  converted.max_tokens = budget ? std::max(cap, static_cast<std::int64_t>(*budget) + 1) : cap;

  converted.messages.reserve(request.messages.size());
  for (auto& message : request.messages) {
    Message anthropic_message = Message::from(std::move(message));
    // Tested after the conversion, because a message can lose its content there. One with nothing
    // to send is left out, as the service refuses empty messages.
    if (!anthropic_message.content().empty()) converted.messages.push_back(std::move(anthropic_message));
  }

  if (request.top_p) {
    const double top_p = clamp_unit(*request.top_p);
    // With thinking on, 0.5 becomes 0.95 and 1.7 is first clamped to 1. Without it, only the clamp
    // applies.
    converted.top_p = budget ? std::max(top_p, kLowestTopPWithThinking) : top_p;
  }
  // The service does not accept a changed temperature or top_k together with thinking, so both are
  // dropped then. Otherwise a negative top_k becomes 0.
  if (!budget) {
    if (request.temperature) converted.temperature = clamp_unit(*request.temperature);
    if (request.top_k) converted.top_k = std::max<std::int64_t>(*request.top_k, 0);
  }

  converted.system = std::move(request.system_prompt);
  converted.model = std::move(request.model_id);
  return converted;
}

}  // namespace ai::anthropic

// ---- debug forms ------------------------------------------------------------------

namespace {

using ai::api::detail::debug_option;

// Used for the long or free-form strings: message text, image data, tool input and the system
// prompt. Ids, names and media types are printed directly with {:?}.
std::string shown_text(std::string_view text) { return xstd::debug_quoted(xstd::debug_text(text)); }

// The printed type is fixed text; only the presence of the value is looked at.
std::string shown_cache(const std::optional<ai::anthropic::CacheControl>& cache_control) {
  return cache_control ? "Some(CacheControl { type: Ephemeral })" : "None";
}

std::string shown_source(const ai::anthropic::ImageSource& source) {
  return fmt::format("ImageSource {{ source_type: {:?}, media_type: {:?}, data: {} }}", source.source_type,
                     source.media_type, shown_text(source.data));
}

// Prints a tool's result, which is either one plain text or a list of text and image parts.
std::string shown_result(const ai::anthropic::ToolResultContent& content) {
  namespace anthropic = ai::anthropic;
  return std::visit(xstd::Overloaded{
                        [](const xstd::SharedString& text) { return fmt::format("Plain({})", shown_text(text)); },
                        [](const std::vector<anthropic::ToolResultPart>& parts) {
                          std::string shown_parts;
                          for (const auto& part : parts) {
                            // Every printed part begins with its kind, so the string is empty only
                            // before the first one and can serve as the separator test.
                            if (!shown_parts.empty()) shown_parts += ", ";
                            shown_parts += std::visit(
                                xstd::Overloaded{
                                    [](const anthropic::tool_result_part::Text& text) {
                                      return fmt::format("Text {{ text: {} }}", shown_text(text.text));
                                    },
                                    [](const anthropic::tool_result_part::Image& image) {
                                      return fmt::format("Image {{ source: {} }}", shown_source(image.source));
                                    },
                                },
                                static_cast<const anthropic::ToolResultPart::variant&>(part));
                          }
                          return fmt::format("Multipart([{}])", shown_parts);
                        },
                    },
                    static_cast<const anthropic::ToolResultContent::variant&>(content));
}

}  // namespace

// Has no catch-all handler, unlike part_from_api_part: a new kind of part fails to compile until
// its debug form is written here. Tool input is first serialised to JSON and then shown as text.
fmt::format_context::iterator fmt::formatter<ai::anthropic::Part>::format(const ai::anthropic::Part& part,
                                                                          fmt::format_context& ctx) const {
  namespace p = ai::anthropic::part;
  return std::visit(
      xstd::Overloaded{
          [&](const p::Text& text) {
            return fmt::format_to(ctx.out(), "Text {{ text: {}, cache_control: {} }}", shown_text(text.text),
                                  shown_cache(text.cache_control));
          },
          [&](const p::Thinking& thinking) {
            return fmt::format_to(ctx.out(), "Thinking {{ thinking: {}, signature: {}, cache_control: {} }}",
                                  shown_text(thinking.thinking), shown_text(thinking.signature), shown_cache(thinking.cache_control));
          },
          [&](const p::RedactedThinking& redacted) {
            return fmt::format_to(ctx.out(), "RedactedThinking {{ data: {} }}", shown_text(redacted.data));
          },
          [&](const p::Image& image) {
            return fmt::format_to(ctx.out(), "Image {{ source: {}, cache_control: {} }}", shown_source(image.source),
                                  shown_cache(image.cache_control));
          },
          [&](const p::ToolUse& tool_use) {
            return fmt::format_to(ctx.out(), "ToolUse {{ id: {:?}, name: {:?}, input: {}, cache_control: {} }}",
                                  tool_use.id, tool_use.name, shown_text(xstd::json::to_string(tool_use.input)),
                                  shown_cache(tool_use.cache_control));
          },
          [&](const p::ToolResult& result) {
            return fmt::format_to(ctx.out(),
                                  "ToolResult {{ tool_use_id: {:?}, is_error: {}, content: {}, cache_control: {} }}",
                                  result.tool_use_id, result.is_error, shown_result(result.content),
                                  shown_cache(result.cache_control));
          },
      },
      static_cast<const ai::anthropic::Part::variant&>(part));
}

fmt::format_context::iterator fmt::formatter<ai::anthropic::Content>::format(const ai::anthropic::Content& content,
                                                                             fmt::format_context& ctx) const {
  return std::visit(xstd::Overloaded{
                        [&](const xstd::SharedString& text) { return fmt::format_to(ctx.out(), "Text({})", shown_text(text)); },
                        [&](const std::vector<ai::anthropic::Part>& parts) {
                          auto out = fmt::format_to(ctx.out(), "List([");
                          for (std::size_t i = 0; i < parts.size(); ++i) {
                            // Each call continues from the iterator the previous one returned;
                            // parts go through the Part formatter above.
                            out = fmt::format_to(out, "{}{:?}", i > 0 ? ", " : "", parts[i]);
                          }
                          return fmt::format_to(out, "])");
                        },
                    },
                    static_cast<const ai::anthropic::Content::variant&>(content));
}

fmt::format_context::iterator fmt::formatter<ai::anthropic::Message>::format(const ai::anthropic::Message& message,
                                                                             fmt::format_context& ctx) const {
  // There are two kinds of message, so whatever is not the user's is printed as the assistant's.
  const bool is_user = std::holds_alternative<ai::anthropic::UserMessage>(message);
  return fmt::format_to(ctx.out(), "{} {{ content: {:?} }}", is_user ? "User" : "Assistant", message.content());
}

// Messages are joined into a string of their own first, then placed between the brackets. Optional
// fields print as None or in a Some form, so an unset value can be told from a zero.
fmt::format_context::iterator fmt::formatter<ai::anthropic::Request>::format(const ai::anthropic::Request& request,
                                                                             fmt::format_context& ctx) const {
  std::string messages;
  for (const auto& message : request.messages) {
    if (!messages.empty()) messages += ", ";
    messages += fmt::format("{:?}", message);
  }
  const std::string thinking =
      request.thinking ? fmt::format("Some(Enabled {{ budget_tokens: {} }})", debug_option(request.thinking->budget_tokens))
                       : std::string("None");
  return fmt::format_to(ctx.out(),
                        "Request {{ model: {:?}, messages: [{}], max_tokens: {}, stream: {}, thinking: {}, system: {}, "
                        "temperature: {}, top_p: {}, top_k: {} }}",
                        request.model, messages, request.max_tokens, request.stream, thinking,
                        request.system ? fmt::format("Some({})", shown_text(*request.system)) : std::string("None"),
                        debug_option(request.temperature), debug_option(request.top_p), debug_option(request.top_k));
}
