#pragma once

// The provider-neutral requests: what a caller asks of any provider, before a
// provider's converter turns it into that provider's wire request.
//
//   Request       a chat: the model, the history and the sampling settings
//   ImageRequest  images from a prompt, and source images to edit
//   AudioRequest  speech for a text
//
// They are plain values built by listing their fields; the provider's request
// operations take them by value. An absent optional field is a setting the
// caller left alone: converters leave the wire field out or use the
// provider's default.
//
// How the conversation engine fills a chat Request, which the converters
// rely on: `messages` are the thread's last stored messages, oldest first,
// ending with the newest user message; `reasoning_effort` is set only for a
// model that supports reasoning and `top_k` only for one that supports top-k
// (model.h); sampling values are on the system's own scales (temperature 0 to
// 1, penalties -1 to 1) and each converter maps them onto its provider's.
//
// "{:?}" writes the debug forms the request log lines use: the type or
// alternative name and every field in declaration order.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "ai/api/content.h"
#include "ai/api/debug_form.h"
#include "ai/api/reasoning_effort.h"
#include "xstd/shared_string.h"

namespace ai::api {

// A message the user wrote, attachments included.
struct UserMessage {
  Content content = {};
};

// An earlier reply of a model.
struct AssistantMessage {
  // The provider's id of that reply, when one was recorded.
  std::optional<xstd::SharedString> provider_message_id = {};
  Content content = {};
};

class Message : public std::variant<UserMessage, AssistantMessage> {
 public:
  using variant::variant;

  const Content& content() const;
  // The content's text (Content::text), whichever kind of message this is;
  // the provider message id never shows in it.
  xstd::SharedString content_text() const;
};

struct Request {
  // The Model id of the model to use.
  xstd::SharedString model_id = {};
  // Oldest first; may be empty.
  std::vector<Message> messages = {};
  std::optional<bool> is_web_search_enabled = {};
  std::optional<ReasoningEffort> reasoning_effort = {};
  // Instructions placed ahead of the conversation.
  std::optional<xstd::SharedString> system_prompt = {};
  // 0 to 1.
  std::optional<double> temperature = {};
  std::optional<std::int64_t> output_token_limit = {};
  // -1 to 1.
  std::optional<double> presence_penalty = {};
  // -1 to 1.
  std::optional<double> frequency_penalty = {};
  std::optional<double> top_p = {};
  std::optional<std::int64_t> top_k = {};
};

struct ImageRequest {
  xstd::SharedString model_id = {};
  // The prompt as text, and the images to edit as Base64File parts.
  Content content = {};
  // How many images.
  std::int64_t n = 1;
  // Width "x" height in pixels, e.g. "1024x1024"; absent for the provider's default.
  std::optional<xstd::SharedString> size = {};
};

struct AudioRequest {
  xstd::SharedString model_id = {};
  // The text to speak.
  xstd::SharedString input = {};
  // Absent for the provider's default voice.
  std::optional<xstd::SharedString> voice = {};
};

}  // namespace ai::api

template <>
struct fmt::formatter<ai::api::Message> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::Message& message, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::api::Request> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::Request& request, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::api::ImageRequest> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::ImageRequest& request, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::api::AudioRequest> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::AudioRequest& request, fmt::format_context& ctx) const;
};
