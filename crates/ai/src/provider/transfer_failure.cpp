/*
 * Rewords the transfer errors of a reply stream as sentences that name the provider.
 * with_transfer_wording wraps a stream in a WordedSource, which passes items through and shows
 * each error to transfer_failure. That function knows two cases, a reply that broke off and an
 * idle timeout; for others it returns nullopt and the error goes on unchanged.
 */
#include "ai/provider/transfer_failure.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <memory>
#include <utility>

#include <fmt/core.h>

#include "ai/provider/line_reader.h"
#include "http_client/timeouts.h"
#include "xlog/xlog.h"

namespace ai::provider {
namespace {

constexpr std::string_view kTransferFailureLogTarget = "ai::provider::transfer_failure";

std::string counted(std::uint64_t count, std::string_view unit) {
  return fmt::format("{} {}{}", count, unit, count == 1 ? "" : "s");
}

// "5 minutes", "90 seconds", "1500 milliseconds".
std::string duration_text(std::uint64_t milliseconds) {
  // The largest unit that divides the time evenly is used, so nothing is rounded: 90000 is not a
  // whole number of minutes and gives seconds, and 0 falls through to "0 milliseconds".
  if (milliseconds >= 60'000 && milliseconds % 60'000 == 0) return counted(milliseconds / 60'000, "minute");
  if (milliseconds >= 1'000 && milliseconds % 1'000 == 0) return counted(milliseconds / 1'000, "second");
  return counted(milliseconds, "millisecond");
}

// The limit an idle timeout's text names: "… after 300000 milliseconds without data".
std::optional<std::uint64_t> idle_limit_of(std::string_view text) {
  // The text must end with kIdleTimeoutEnd, or this would cut away other characters;
  // transfer_failure checks that before it calls.
  text.remove_suffix(http_client::kIdleTimeoutEnd.size());
  while (text.ends_with(' ')) text.remove_suffix(1);
  // When the rest is all digits, find_last_not_of returns npos, and adding 1 wraps it to 0, the
  // right start.
  const std::size_t start = text.find_last_not_of("0123456789") + 1;
  std::uint64_t limit = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), limit);
  // No digits, or a number too large for 64 bits, gives no limit, and transfer_failure then falls
  // back to its wording for a closed connection.
  if (error != std::errc() || start == text.size()) return std::nullopt;
  return limit;
}

class WordedSource final : public ResponseSource {
 public:
  WordedSource(ResponseStream inner, std::string provider)
      : inner_(std::move(inner)), provider_(std::move(provider)) {}

  ItemPoll poll_next(const zuda::future::Waker& waker) override {
    ItemPoll polled = inner_.poll_next(waker);
    // Not ready, end of stream and a proper item pass through as they are; only an error goes
    // further.
    if (!polled || !*polled || **polled) return polled;
    if (auto worded = transfer_failure(provider_, (**polled).error())) {
      return ItemPoll(NextItem(std::unexpected(std::move(*worded))));
    }
    return polled;
  }

 private:
  ResponseStream inner_;
  std::string provider_;
};

}  // namespace

std::optional<xstd::Error> transfer_failure(std::string_view provider, const xstd::Error& failure) {
  const bool broke_off = std::ranges::find(failure.chain(), kReplyBrokeOff) != failure.chain().end();
  const bool silent = failure.root_cause().ends_with(http_client::kIdleTimeoutEnd);
  if (!broke_off && !silent) return std::nullopt;
  // The full report is logged here because the error returned below holds only the new sentence,
  // without the causes.
  XLOG_ERROR_T(kTransferFailureLogTarget, "{}: {}", provider, failure.report());
  // The timeout is looked at first, so a failure that matches both cases is reported as silence.
  if (silent) {
    if (const auto limit = idle_limit_of(failure.root_cause())) {
      return xstd::Error::format("No data from {} for {}", provider, duration_text(*limit));
    }
  }
  return xstd::Error::format("The connection to {} closed before the reply ended", provider);
}

ResponseStream with_transfer_wording(ResponseStream stream, std::string provider) {
  return ResponseStream(std::make_unique<WordedSource>(std::move(stream), std::move(provider)));
}

}  // namespace ai::provider
