#pragma once

// The line decoder of Google AI's reply stream, for
// provider::response_stream_from_lines. Its rules differ from the other
// providers' decoder (provider/line_stream.h):
// - every line is logged at debug level (cut to 1000 characters) before
//   anything else;
// - a line that does not start with exactly "data: " is skipped;
// - there is no "[DONE]": every data is one JSON value of Record, else the
//   error provider::kInvalidResponseFormat (the log line holds the whole data);
// - a failure in place of the line is the error "Unexpected error from server".

#include <concepts>
#include <optional>
#include <string_view>
#include <utility>

#include "ai/provider/line_stream.h"
#include "xstd/error.h"
#include "xstd/json/codec.h"

namespace ai::google_ai {

inline constexpr std::string_view kUnexpectedErrorFromServer = "Unexpected error from server";

namespace detail {

// The data of a line to decode, or none to skip the line.
std::optional<std::string_view> event_data(std::string_view line);
// Logs the decoder's failure; the error item's error.
xstd::Error invalid_event(const xstd::Error& failure, std::string_view data);
// Logs the failure in place of a line; the error item's error.
xstd::Error unreadable_event(const xstd::Error& failure);

}  // namespace detail

template <typename Record>
  requires xstd::json::Readable<Record> && std::default_initializable<Record>
provider::Decoded<Record> response_from_text(provider::Line line) {
  using Decoded = provider::Decoded<Record>;
  if (!line) return Decoded(std::in_place, std::unexpected(detail::unreadable_event(line.error())));
  const auto data = detail::event_data(*line);
  if (!data) return std::nullopt;
  auto record = xstd::json::from_str<Record>(*data);
  if (!record) return Decoded(std::in_place, std::unexpected(detail::invalid_event(record.error(), *data)));
  return Decoded(std::move(record));
}

}  // namespace ai::google_ai
