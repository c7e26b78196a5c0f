#pragma once

// The reply streams of the chat providers: a server-sent event body read as
// lines, each line through the provider's line decoder, each record through
// its event mapper, each result an item of a ResponseStream.
//
//   body ─ LineReader ─> Line ─ decoder ─> Record ─ mapper ─> StreamItem
//                              (or skip)  (or error) (or skip)
//
//   return response_stream_from_lines(std::move(reply.body), response_stream_from_text<ChatChunk>, map_chat_chunk);
//
// A decoder turns one line (or the failure in its place) into nothing, a
// record, or the error of an error item. A mapper turns one record into
// nothing or an item; it never sees the decoder's errors, which become items
// unchanged. Both run synchronously on the pulling task, one line at a time;
// they may keep state, which the stream owns.
//
// response_stream_from_text is the decoder of the providers whose events are
// "data: " lines ending with "data: [DONE]"; Google's has its own rules
// (google_ai/response_stream.h).

#include <concepts>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "ai/api/response.h"
#include "ai/provider/line_reader.h"
#include "ai/provider/response_stream.h"
#include "http_client/async_body.h"
#include "xstd/error.h"
#include "xstd/json/codec.h"
#include "xstd/shared_string.h"

namespace ai::provider {

// What a decoder makes of a line: none to skip it, else a record or an error.
template <typename Record>
using Decoded = std::optional<xstd::Result<Record>>;

// What a mapper makes of a record: none to skip it, else an item.
using Mapped = std::optional<StreamItem>;

// What a mapper gives for the reply's next piece of text.
inline Mapped text_item(xstd::SharedString text) {
  return StreamItem(api::Response().set_content(api::Content(std::move(text))));
}

namespace detail {
template <typename T>
struct DecodedRecord;
template <typename Record>
struct DecodedRecord<Decoded<Record>> {
  using type = Record;
};
}  // namespace detail

template <typename D>
concept LineDecoder = std::invocable<D&, Line> && requires {
  typename detail::DecodedRecord<std::invoke_result_t<D&, Line>>::type;
};

template <typename D>
using DecodedRecordOf = typename detail::DecodedRecord<std::invoke_result_t<D&, Line>>::type;

template <typename M, typename Record>
concept EventMapper = std::invocable<M&, Record> && std::same_as<std::invoke_result_t<M&, Record>, Mapped>;

// The error items of the line decoders.
inline constexpr std::string_view kInvalidResponseFormat = "Unexpected error: Invalid response format";

namespace detail {

// The data of a line to decode, or none to skip the line: lines that do not
// start with "data: ", and the data "[DONE]".
std::optional<std::string_view> event_data(std::string_view line);
// Logs the decoder's failure; the error item's error.
xstd::Error invalid_event(const xstd::Error& failure, std::string_view data);
// Logs the failure in place of a line; the error item's error.
xstd::Error unreadable_event(const xstd::Error& failure);

}  // namespace detail

// The decoder of "data: " lines:
// - a line that does not start with exactly "data: " is skipped;
// - the data "[DONE]" is skipped, and the lines after it are still read;
// - other data is one JSON value of Record, white space around it allowed;
//   anything else is the error kInvalidResponseFormat;
// - a failure in place of the line is the error "Unexpected error: " and the
//   failure's innermost cause (at most 11 causes deep), or "Unexpected error"
//   for a failure without cause.
template <typename Record>
  requires xstd::json::Readable<Record> && std::default_initializable<Record>
Decoded<Record> response_stream_from_text(Line line) {
  if (!line) return Decoded<Record>(std::in_place, std::unexpected(detail::unreadable_event(line.error())));
  const auto data = detail::event_data(*line);
  if (!data) return std::nullopt;
  auto record = xstd::json::from_str<Record>(*data);
  if (!record) return Decoded<Record>(std::in_place, std::unexpected(detail::invalid_event(record.error(), *data)));
  return Decoded<Record>(std::move(record));
}

namespace detail {

template <typename Decode, typename Map>
class LineSource final : public ResponseSource {
 public:
  LineSource(http_client::AsyncBody body, Decode decode, Map map)
      : lines_(std::move(body)), decode_(std::move(decode)), map_(std::move(map)) {}

  ItemPoll poll_next(const zuda::future::Waker& waker) override {
    for (;;) {
      auto polled = lines_.poll_line(waker);
      if (!polled) return std::nullopt;
      if (!*polled) return NextItem();
      auto decoded = decode_(std::move(**polled));
      if (!decoded) continue;
      if (!*decoded) return NextItem(std::in_place, std::unexpected(std::move(decoded->error())));
      auto mapped = map_(std::move(**decoded));
      if (!mapped) continue;
      return NextItem(std::move(*mapped));
    }
  }

 private:
  LineReader lines_;
  Decode decode_;
  Map map_;
};

}  // namespace detail

// The items of `body`, read line by line through `decode` and `map`.
template <LineDecoder Decode, EventMapper<DecodedRecordOf<Decode>> Map>
ResponseStream response_stream_from_lines(http_client::AsyncBody body, Decode decode, Map map) {
  return ResponseStream(
      std::make_unique<detail::LineSource<Decode, Map>>(std::move(body), std::move(decode), std::move(map)));
}

}  // namespace ai::provider
