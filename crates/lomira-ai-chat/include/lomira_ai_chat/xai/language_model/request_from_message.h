#pragma once

// A thread's chat request, built in two steps so that no file is read on the
// main thread:
//
//   // main thread, while the thread's messages are at hand: cheap copies only
//   ai::api::Request stored = request_from_messages(history, model, web_search, settings);
//   // then on the runtime: every message's content converted (xai/content.h)
//   ai::api::Request request = co_await convert_request(runtime, std::move(stored));
//
// request_from_messages picks the history window and copies the settings;
// its messages still hold the stored contents. convert_request converts them
// on a blocking thread, with the same result as converting them in place.
//
// The window: the last message_context_limit + 1 messages of the history
// (all of them without a limit; a negative limit counts as 0, so the newest
// message, the one being answered, is always there). A message without
// content is left out and still counts. Assistant messages keep their
// provider message id; every other message is a user message.
//
// The settings: reasoning effort only for a model that supports reasoning,
// top-k only for one that supports top-k; the others as the thread stores
// them, and the web-search choice as the caller passes it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "ai/api/model.h"
#include "ai/api/reasoning_effort.h"
#include "ai/api/request.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "xruntime/join_handle.h"
#include "xruntime/runtime.h"
#include "xstd/shared_string.h"

namespace lomira_ai_chat::xai::language_model {

// A thread's request settings as stored (xmodels::Thread).
struct RequestSettings {
  // None: every message of the history.
  std::optional<std::int64_t> message_context_limit = {};
  std::optional<xstd::SharedString> system_prompt = {};
  std::optional<ai::api::ReasoningEffort> reasoning_effort = {};
  std::optional<double> temperature = {};
  std::optional<std::int64_t> output_token_limit = {};
  std::optional<double> presence_penalty = {};
  std::optional<double> frequency_penalty = {};
  std::optional<double> top_p = {};
  std::optional<std::int64_t> top_k = {};
};

// `history`: the thread's messages before the reply, oldest first.
ai::api::Request request_from_messages(std::span<const xmodels::Message> history, const ai::api::Model& model,
                                       std::optional<bool> is_web_search_enabled, const RequestSettings& settings);

// One user message holding `text`, for the model `model_id`; no setting.
ai::api::Request request_from_new_message(xstd::SharedString text, xstd::SharedString model_id);

// `request` with each message's content converted against the attachments
// in `files_dir`. Runs on a blocking thread of the runtime.
ai::api::Request convert_request_contents(ai::api::Request request, const std::filesystem::path& files_dir);

// convert_request_contents on one of `runtime`'s blocking threads, against the
// application's files folder (FILES_DIR; when it cannot be made, no file
// converts).
xruntime::JoinHandle<ai::api::Request> convert_request(const xruntime::Handle& runtime, ai::api::Request request);

}  // namespace lomira_ai_chat::xai::language_model
