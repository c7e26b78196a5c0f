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
// The policy of response_from_text below.
extern const provider::EventPolicy kGoogleDataEvents;
}  // namespace detail

template <typename Record>
  requires xstd::json::Readable<Record> && std::default_initializable<Record>
provider::Decoded<Record> response_from_text(provider::Line line) {
  return provider::decode_event<Record>(std::move(line), detail::kGoogleDataEvents);
}

}  // namespace ai::google_ai
