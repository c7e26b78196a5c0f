#pragma once

// ResponseStream: the reply items of one streamed chat reply, pulled one at a
// time while the provider is still writing the reply.
//
//   ResponseStream stream = co_await std::move(dispatched);   // from the dispatch
//   for (;;) {
//     auto item = co_await stream.next();
//     if (!item) break;                    // the reply body ended
//     if (!*item) { ...; continue; }       // an error item; the stream goes on
//     append(std::move(**item));           // a Response
//   }
//
// Life cycle:
// - The stream owns the reply body and everything read from it that is not
//   an item yet. Nothing is read until next() is first awaited.
// - Each next() reads until some bytes make an item, then yields it: a text
//   reaches the caller as soon as the line that carries it is complete. While
//   no bytes are ready the awaiting task is suspended; the body keeps its
//   waker and the task resumes on its own executor when more bytes arrive.
// - An error item does not end the stream; only the end of the body does.
//   After the end every next() yields none again. Whether to go on reading
//   after an error item is the consumer's decision.
// - Dropping the stream drops the body: a streamed transfer stops at once and
//   its connection closes. This is how a reply is stopped early.
// - A reply's text is bounded (kMaxReplyTextBytes): the item whose text
//   passes the bound is cut at it, on a character boundary (parts after the
//   cut go); an error item follows, "The reply was cut short: it reached the
//   limit of 1 MiB", and the stream ends, dropping its source. Other parts
//   (files, images) do not count.
//
// Threads: a stream may move to another thread between pulls. It is pulled by
// one task at a time, and polled on that task's executor (the async runtime,
// in the application). The awaiter next() returns borrows the stream's
// source: await it at once, and keep the stream alive until it resumes.
//
// A ResponseSource is what makes the items: the server-sent event lines of
// the providers (line_stream.h), or any other framing a provider needs.
//
// Decoding policy, the same for every provider. Services add to their
// formats all the time and their own clients ignore what they do not know;
// a reply must survive that too:
// - An event type, content-part type or block type the records do not know
//   is skipped and the reply goes on (every tagged union of the reply
//   records is open, unknown_type.h; logged once per type at debug level).
// - A key the records do not list is ignored.
// - A key the service documents as nullable takes null as absent, and one
//   it documents as optional may be missing, whatever a record needs of it
//   (declared per member: .nullable(), .or_default(), std::optional).
// - Only malformed JSON, a record that contradicts its own type (a listed
//   kind without a member it cannot do without, a value of the wrong kind)
//   and a line that cannot be read (bytes that are no UTF-8, a failed read)
//   stay errors. Such an error item does not cut the reply short: it is held
//   back and comes after the reply's last item, when the body ends (a
//   failed read ends it).
// - What the service itself says went wrong ends the reply: an error event,
//   a reply that failed or stopped short, a refusal without text, a blocked
//   prompt. Its error item comes right after the text received before it,
//   and names the service's message or reason.
// The consumer stops at its first error item, so the user sees all the text
// that arrived, then why the reply ended.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "ai/api/response.h"
#include "xstd/error.h"
#include "zuda/future/poll_awaiter.h"
#include "zuda/future/waker.h"

namespace ai::provider {

// One item of a reply: a Response, or an error whose text is for the user.
using StreamItem = xstd::Result<api::Response>;

// What one pull finds: the next item, or none at the end of the reply.
using NextItem = std::optional<StreamItem>;

// The outcome of one poll of a pull: none while pending, else what it found.
using ItemPoll = std::optional<NextItem>;

class ResponseSource {
 public:
  virtual ~ResponseSource() = default;

  // Ready: the next item, or the end. Pending: keeps a copy of `waker`
  // (replacing an earlier one) and wakes it, from any thread, when pulling
  // may go on.
  virtual ItemPoll poll_next(const zuda::future::Waker& waker) = 0;
};

// The most text a reply may bring: twice what the models that write the
// longest answers give at most (some 128k tokens of about four bytes). The
// chat window holds a reply's Markdown as events and markups, a few hundred
// bytes for each byte of dense markup, so this keeps even such a reply to a
// few hundred megabytes; a 50 MB line the line bound lets through is no
// reply anyone reads.
inline constexpr std::size_t kMaxReplyTextBytes = std::size_t{1} << 20;

class ResponseStream {
 public:
  // A stream over `source`, its text bounded by `max_text_bytes`; a null
  // source stops the program.
  explicit ResponseStream(std::unique_ptr<ResponseSource> source, std::size_t max_text_bytes = kMaxReplyTextBytes);

  ResponseStream(ResponseStream&&) noexcept = default;
  ResponseStream& operator=(ResponseStream&&) noexcept = default;

  // co_await: the next item, or none at the end (at once for a moved-from
  // stream).
  auto next() {
    return zuda::future::PollAwaiter([source = source_.get()](const zuda::future::Waker& waker) {
      return source != nullptr ? source->poll_next(waker) : ItemPoll(NextItem());
    });
  }
  // One poll for the next item, for a source that wraps this stream.
  ItemPoll poll_next(const zuda::future::Waker& waker) {
    return source_ != nullptr ? source_->poll_next(waker) : ItemPoll(NextItem());
  }

 private:
  std::unique_ptr<ResponseSource> source_;
};

}  // namespace ai::provider
