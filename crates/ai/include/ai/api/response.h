#pragma once

// What a provider sends back, in the form every provider shares.
//
// A streamed chat reply is a sequence of Response items: each holds a piece
// of the reply's content (a text delta, a whole text, a generated image) or
// the provider's id of the message being written, rarely both. The chat
// engine appends the contents in order and stores the id with the message.
// An image reply is one Response whose content lists the images.
//
// A binary reply (an image from a binary endpoint, speech audio) is first a
// BytesResponse: the reply body, not read yet. It becomes a Response holding
// one BytesFile, or an AudioResponse holding one Audio; either way the body
// moves along unread and whoever stores or plays it reads it once.
//
// All of these are plain owned values: they may move between threads (built
// on the async runtime, consumed on the main thread). "{:?}" writes a
// Response's debug form for logs.

#include <optional>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "ai/api/content.h"
#include "http_client/async_body.h"
#include "xstd/shared_string.h"

namespace ai::api {

// One reply item. A default-constructed item has neither an id nor content.
struct Response {
  // The provider's id of the reply message, which the next request names.
  std::optional<xstd::SharedString> provider_message_id;
  std::optional<Content> content;

  // Moves the content out; the item is left without one.
  std::optional<Content> take_content() { return std::exchange(content, std::nullopt); }
  // Replaces the content (none clears it).
  Response set_content(std::optional<Content> new_content) && {
    content = std::move(new_content);
    return std::move(*this);
  }
  Response& set_content_(std::optional<Content> new_content) {
    content = std::move(new_content);
    return *this;
  }
};

// A speech reply's audio: a reply body the player reads.
class Audio {
 public:
  explicit Audio(http_client::AsyncBody source) : source_(std::move(source)) {}

  http_client::AsyncBody& audio_source_mut() { return source_; }

 private:
  http_client::AsyncBody source_;
};

// A speech reply.
struct AudioResponse {
  std::vector<Audio> audios;
};

// A binary reply whose body has not been read. It keeps nothing else of the
// reply: no status, no header, no content type.
class BytesResponse {
 public:
  explicit BytesResponse(http_client::AsyncBody body) : body_(std::move(body)) {}

  // An item without id whose content lists one BytesFile over the body.
  Response into_response() &&;
  // A speech reply of one Audio over the body.
  AudioResponse into_audio_response() &&;

 private:
  http_client::AsyncBody body_;
};

}  // namespace ai::api

template <>
struct fmt::formatter<ai::api::Response> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::Response& response, fmt::format_context& ctx) const;
};
