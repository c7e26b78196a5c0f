/*
 * Builds provider requests from stored messages and, as a separate step, converts their contents
 * into the form that is sent. request_from_messages only picks and copies values and reads no
 * file, so it can run while application state is being read. convert_request then moves the
 * finished request to a blocking thread, where convert_request_contents replaces the content of
 * each message, and the returned handle yields the result.
 */
#include "lomira_ai_chat/xai/language_model/request_from_message.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include <fmt/core.h>

#include "lomira_ai_chat/paths.h"
#include "lomira_ai_chat/xai/content.h"
#include "xlog/xlog.h"
#include "xstd/truncate.h"

namespace lomira_ai_chat::xai::language_model {

namespace {

constexpr std::string_view kRequestFromMessageLogTarget = "lomira_ai_chat::xai::language_model::request_from_message";

std::string debug_list(const std::vector<ai::api::Message>& messages) {
  std::string list = "[";
  for (const auto& message : messages) {
    // A size above 1 means that something follows the opening bracket, so the first message gets
    // no comma.
    if (list.size() > 1) list += ", ";
    list += fmt::format("{:?}", message);
  }
  return list + "]";
}

}  // namespace

ai::api::Request request_from_messages(std::span<const xmodels::Message> history, const ai::api::Model& model,
                                       std::optional<bool> is_web_search_enabled, const RequestSettings& settings) {
  // The newest message is always sent; a negative limit means none before it.
  const std::size_t window =
      settings.message_context_limit
          ? static_cast<std::size_t>(std::max<std::int64_t>(*settings.message_context_limit, 0)) + 1
          : history.size();
  std::vector<ai::api::Message> messages;
  // With a limit of 4 the window is 5 messages, and a limit of -2 counts as 0 and leaves 1. The
  // smaller of window and history size is taken because last() must not ask for more than the span
  // holds.
  for (const xmodels::Message& stored : history.last(std::min(window, history.size()))) {
    // Skipped after the window was cut, so a message without content still uses up one place in
    // it.
    if (!stored.content) continue;
    if (ai::api::is_assistant(stored.role)) {
      messages.emplace_back(ai::api::AssistantMessage{stored.provider_message_id, *stored.content});
    } else {
      // Any role other than assistant is sent as a user message.
      messages.emplace_back(ai::api::UserMessage{*stored.content});
    }
  }
  XLOG_TRACE_T(kRequestFromMessageLogTarget, "messages={}",
               xstd::truncate_text(debug_list(messages), xstd::kLogPreviewLimit));

  // Reasoning effort and top_k are passed on only to models that support them; the other settings
  // go out as they are stored.
  return ai::api::Request{
      .model_id = model.id(),
      .messages = std::move(messages),
      .is_web_search_enabled = is_web_search_enabled,
      .reasoning_effort = model.is_reasoning_supported() ? settings.reasoning_effort : std::nullopt,
      .system_prompt = settings.system_prompt,
      .temperature = settings.temperature,
      .output_token_limit = settings.output_token_limit,
      .presence_penalty = settings.presence_penalty,
      .frequency_penalty = settings.frequency_penalty,
      .top_p = settings.top_p,
      .top_k = model.is_top_k_supported() ? settings.top_k : std::nullopt,
  };
}

ai::api::Request request_from_new_message(xstd::SharedString text, xstd::SharedString model_id) {
  return ai::api::Request{
      .model_id = std::move(model_id),
      .messages = {ai::api::UserMessage{ai::api::Content(std::move(text))}},
  };
}

// Both message kinds have a `content` member, so one generic handler serves them. Files are read
// here, hence the call from a blocking thread in convert_request.
ai::api::Request convert_request_contents(ai::api::Request request, const std::filesystem::path& files_dir) {
  for (ai::api::Message& message : request.messages) {
    std::visit([&](auto& held) { held.content = content_from_conversation_content(held.content, files_dir); },
               message);
  }
  return request;
}

// The job owns the request, and `mutable` lets it move the request on without a copy.
xruntime::JoinHandle<ai::api::Request> convert_request(const xruntime::Handle& runtime, ai::api::Request request) {
  return runtime.spawn_blocking([request = std::move(request)]() mutable {
    // Without the folder no attachment can be read, and each says so.
    const auto files_dir = FILES_DIR();
    return convert_request_contents(std::move(request), files_dir ? *files_dir : std::filesystem::path());
  });
}

}  // namespace lomira_ai_chat::xai::language_model
