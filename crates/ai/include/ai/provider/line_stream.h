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
// record, or the error of an error item. A mapper turns one record into a
// piece of the reply, the error the service ended the reply with, both or
// neither; it never sees the decoder's errors, which become items unchanged,
// held back until the body ends (response_stream.h says why). Both run
// synchronously on the pulling task, one line at a time; they may keep
// state, which the stream owns.
//
// response_stream_from_text is the decoder of the providers whose events are
// "data: " lines ending with "data: [DONE]"; Google's has its own rules
// (google_ai/response_stream.h).

#include <concepts>
#include <deque>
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

// What a mapper makes of a record: a piece of the reply, then the error the
// service ended the reply with; either or both may be absent ({} skips the
// record).
struct Mapped {
  std::optional<api::Response> item;
  std::optional<xstd::Error> ending;
};

// What a mapper gives for the reply's next piece of text.
inline Mapped text_item(xstd::SharedString text) {
  return Mapped{.item = api::Response().set_content(api::Content(std::move(text))), .ending = std::nullopt};
}

// What a mapper gives when the service ends the reply with `error`.
inline Mapped ending(xstd::Error error) { return Mapped{.item = std::nullopt, .ending = std::move(error)}; }

// The endings the user reads when a service stops a reply for a reason of
// its own, the reason (and its detail, when the service gives one) as sent:
//   "The reply was cut short: max_output_tokens"       the output limit was reached
//   "The reply was stopped: SAFETY (Blocked content)"   the service or model refused to go on
//   "The prompt was blocked: SAFETY"                    the service refused the request
xstd::Error cut_short(std::string_view reason);
xstd::Error stopped(std::string_view reason, std::string_view detail = {});
xstd::Error prompt_blocked(std::string_view reason, std::string_view detail = {});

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

// What a source owes its consumer besides the item it gives now: the ending
// that follows that item, due at the next pull, and the errors of lines that
// could not be read or decoded, due when the body ends (the policy of
// response_stream.h).
class OwedItems {
 public:
  // The next item owed now, if any.
  std::optional<NextItem> take_due() {
    if (!ending_) return std::nullopt;
    return NextItem(std::in_place, std::unexpected(*std::exchange(ending_, std::nullopt)));
  }
  // What the end of the body brings: the next held error, else the end.
  NextItem take_at_end() {
    if (held_.empty()) return NextItem();
    NextItem item(std::in_place, std::unexpected(std::move(held_.front())));
    held_.pop_front();
    return item;
  }
  void hold(xstd::Error error) { held_.push_back(std::move(error)); }
  // The item `mapped` gives now, if any, keeping its ending for the next pull.
  std::optional<NextItem> give(Mapped mapped) {
    if (!mapped.item) {
      if (!mapped.ending) return std::nullopt;
      return NextItem(std::in_place, std::unexpected(std::move(*mapped.ending)));
    }
    ending_ = std::move(mapped.ending);
    return NextItem(std::move(*mapped.item));
  }

 private:
  std::optional<xstd::Error> ending_;
  std::deque<xstd::Error> held_;
};

// The error items of the line decoders.
inline constexpr std::string_view kInvalidResponseFormat = "Unexpected error: Invalid response format";

// What sets one "data: " line decoder apart from another: which lines carry
// data, and how a record that does not read and a failure in place of a line
// are logged and worded.
struct EventPolicy {
  // The data of a line to decode, or none to skip the line.
  std::optional<std::string_view> (*event_data)(std::string_view line);
  // Logs the decoder's failure; the error item's error.
  xstd::Error (*invalid_event)(const xstd::Error& failure, std::string_view data);
  // Logs the failure in place of a line; the error item's error.
  xstd::Error (*unreadable_event)(const xstd::Error& failure);
};

// The decoder of lines whose data is one JSON value of Record, the rest as
// `policy` says.
template <typename Record>
  requires xstd::json::Readable<Record> && std::default_initializable<Record>
Decoded<Record> decode_event(Line line, const EventPolicy& policy) {
  if (!line) return Decoded<Record>(std::in_place, std::unexpected(policy.unreadable_event(line.error())));
  const auto data = policy.event_data(*line);
  if (!data) return std::nullopt;
  auto record = xstd::json::from_str<Record>(*data);
  if (!record) return Decoded<Record>(std::in_place, std::unexpected(policy.invalid_event(record.error(), *data)));
  return Decoded<Record>(std::move(record));
}

namespace detail {
// The policy of response_stream_from_text below.
extern const EventPolicy kDataEvents;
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
  return decode_event<Record>(std::move(line), detail::kDataEvents);
}

namespace detail {

template <typename Decode, typename Map>
class LineSource final : public ResponseSource {
 public:
  LineSource(http_client::AsyncBody body, Decode decode, Map map)
      : lines_(std::move(body)), decode_(std::move(decode)), map_(std::move(map)) {}

  ItemPoll poll_next(const zuda::future::Waker& waker) override {
    if (auto due = owed_.take_due()) return std::move(*due);
    for (;;) {
      auto polled = lines_.poll_line(waker);
      if (!polled) return std::nullopt;
      if (!*polled) return owed_.take_at_end();
      auto decoded = decode_(std::move(**polled));
      if (!decoded) continue;
      if (!*decoded) {
        owed_.hold(std::move(decoded->error()));
        continue;
      }
      if (auto item = owed_.give(map_(std::move(**decoded)))) return std::move(*item);
    }
  }

 private:
  LineReader lines_;
  Decode decode_;
  Map map_;
  OwedItems owed_;
};

}  // namespace detail

// The items of `body`, read line by line through `decode` and `map`.
template <LineDecoder Decode, EventMapper<DecodedRecordOf<Decode>> Map>
ResponseStream response_stream_from_lines(http_client::AsyncBody body, Decode decode, Map map) {
  return ResponseStream(
      std::make_unique<detail::LineSource<Decode, Map>>(std::move(body), std::move(decode), std::move(map)));
}

}  // namespace ai::provider
