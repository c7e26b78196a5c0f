#pragma once

// A URI as requests name their targets. A Uri is either absolute ("https://host:port/path?query",
// the form a client sends) or origin-relative ("/path?query"), and it is only
// made by parse(), which checks the generic syntax: allowed characters per
// component, well-formed percent escapes, a scheme, a numeric port. Whether a
// transport can reach it (an http scheme, a host) is the client's business:
// a relative Uri or one with an empty host parses, and the client refuses it.
//
// Its text may carry secrets (a key in the query, a user name and password
// before the host); log loggable(), never text().

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xstd/error.h"

namespace xstd {

class Uri {
 public:
  // Fails with "invalid URI" and the rule that was broken; the message never
  // repeats the text.
  static xstd::Result<Uri> parse(std::string_view text);

  // The text as given.
  const std::string& text() const { return text_; }
  bool is_absolute() const { return !scheme().empty(); }

  // Empty for a relative Uri.
  std::string_view scheme() const { return slice(scheme_); }
  // An IP literal keeps its brackets ("[::1]"). Empty for a relative Uri.
  std::string_view host() const { return slice(host_); }
  std::optional<std::uint16_t> port() const { return port_; }
  std::string_view path() const { return slice(path_); }
  // Without the "?"; none when the text has no "?".
  std::optional<std::string_view> query() const;

  // Scheme, host, port and path only: no user information, query or fragment.
  std::string loggable() const;

  friend bool operator==(const Uri& a, const Uri& b) { return a.text_ == b.text_; }

 private:
  struct Range {
    std::size_t start = 0;
    std::size_t size = 0;
  };

  Uri() = default;
  std::string_view slice(Range range) const { return std::string_view(text_).substr(range.start, range.size); }

  std::string text_;
  Range scheme_;
  Range host_;
  Range path_;
  std::optional<Range> query_;
  std::optional<std::uint16_t> port_;
};

}  // namespace xstd
