/*
 * Looks up parts of a recorded request in place: the views returned point into the record's own
 * strings, so they must not outlive it.
 */
#include "http_client/testing/recorded_request.h"

#include <algorithm>

#include "http_client/header_map.h"
#include "http_client/testing/header.h"

namespace http_client::testing {

std::string_view RecordedRequest::path() const {
  const std::string_view whole = target;
  // With no '?' find gives npos and substr keeps the whole target; "/a?x=1" gives "/a".
  return whole.substr(0, whole.find('?'));
}

std::optional<std::string_view> RecordedRequest::header(std::string_view name) const {
  const auto found = std::ranges::find_if(headers, [&](const Header& h) { return same_header_name(h.name, name); });
  // The first match wins when a name repeats; header_count shows the repeats.
  if (found == headers.end()) return std::nullopt;
  return found->value;
}

std::size_t RecordedRequest::header_count(std::string_view name) const {
  return static_cast<std::size_t>(
      std::ranges::count_if(headers, [&](const Header& h) { return same_header_name(h.name, name); }));
}

}  // namespace http_client::testing
