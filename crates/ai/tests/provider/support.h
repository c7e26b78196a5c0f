#pragma once

// What the reply tests share: bodies scripted in memory, a small event record
// with its mapper, and items written as short texts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "ai/api/response.h"
#include "ai/provider/line_stream.h"
#include "ai/provider/response_stream.h"
#include "http_client/async_body.h"
#include "http_client/response.h"
#include "stream_http_client/testing/harness.h"
#include "xstd/error.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string_json.h"
#include "zuda/future/future.h"

namespace ai::provider::tests {

using zuda::future::Future;

// A body whose reads give the scripted pieces one by one, then a failure if
// one is scripted, then the end. Never pending.
class ScriptedBody final : public http_client::AsyncRead {
 public:
  using Step = std::variant<std::string, xstd::Error>;

  static http_client::AsyncBody of(std::vector<Step> steps) {
    auto reader = std::make_unique<ScriptedBody>();
    reader->steps_.assign(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
    return http_client::AsyncBody(std::move(reader));
  }

  http_client::ReadPoll poll_read(const zuda::future::Waker&, std::span<char> into) override {
    if (into.empty()) return xstd::Result<std::size_t>(0);
    while (!steps_.empty()) {
      if (auto* failure = std::get_if<xstd::Error>(&steps_.front())) {
        xstd::Error error = std::move(*failure);
        steps_.pop_front();
        return xstd::Result<std::size_t>(std::unexpected(std::move(error)));
      }
      const auto& piece = std::get<std::string>(steps_.front());
      const std::size_t count = std::min(piece.size() - position_, into.size());
      piece.copy(into.data(), count, position_);
      position_ += count;
      if (position_ == piece.size()) {
        steps_.pop_front();
        position_ = 0;
      }
      if (count > 0) return xstd::Result<std::size_t>(count);
    }
    return xstd::Result<std::size_t>(0);
  }

 private:
  std::deque<Step> steps_;
  // Bytes of the front piece given out so far.
  std::size_t position_ = 0;
};

// The test events: {"type": "text" | "id" | "error" | anything, "text": "…"}.
struct Event {
  std::string type;
  std::optional<xstd::SharedString> text;
};

constexpr auto json_schema(std::type_identity<Event>) {
  return xstd::json::record(xstd::json::member("type", &Event::type), xstd::json::member("text", &Event::text));
}

// "text" gives a text item, "id" an item with the message id, "error" the
// reply's end with that text, "last" a text item and then that end;
// anything else is skipped.
inline Mapped map_event(Event event) {
  const xstd::SharedString text = event.text.value_or(xstd::SharedString());
  if (event.type == "text") return text_item(text);
  if (event.type == "id") return Mapped{.item = api::Response{.provider_message_id = text, .content = {}}, .ending = {}};
  if (event.type == "error") return ending(xstd::Error(text.to_string()));
  if (event.type == "last") return Mapped{.item = text_item(text).item, .ending = xstd::Error(text.to_string())};
  return {};
}

// "text: …", "id: …", "error: …"; "item: {debug form}" for anything else.
inline std::string describe(const StreamItem& item) {
  if (!item) return "error: " + item.error().message();
  if (item->content && !item->provider_message_id) {
    if (const auto* text = std::get_if<xstd::SharedString>(&item->content->form())) return "text: " + text->to_string();
  }
  if (item->provider_message_id && !item->content) return "id: " + item->provider_message_id->to_string();
  return fmt::format("item: {:?}", *item);
}

// Every item of `stream` to its end, described.
inline Future<std::vector<std::string>> collect(ResponseStream stream) {
  std::vector<std::string> items;
  for (;;) {
    auto item = co_await stream.next();
    if (!item) co_return items;
    items.push_back(describe(*item));
  }
}

// The next item of `*stream`, described; "end" at the end.
inline Future<std::string> pull(ResponseStream* stream) {
  auto item = co_await stream->next();
  co_return item ? describe(*item) : std::string("end");
}

// Blocks until `future` ends; outside any runtime.
template <typename T>
T wait(Future<T> future) {
  stream_http_client::testing::Blocker blocker;
  return blocker.wait(std::move(future));
}

// The items of `body` through the "data: " decoder (or `decode`) and map_event.
template <typename Decode = decltype(&response_stream_from_text<Event>)>
std::vector<std::string> items_of(http_client::AsyncBody body, Decode decode = &response_stream_from_text<Event>) {
  return wait(collect(response_stream_from_lines(std::move(body), decode, map_event)));
}

// A reply with `status` and `body`.
inline http_client::Response reply(std::uint16_t status, http_client::AsyncBody body) {
  http_client::Response response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

}  // namespace ai::provider::tests
