/*
 * Checks the text for status codes: canonical_reason gives the standard phrase or nothing, and
 * status_line always yields a line, with a placeholder for a code it has no phrase for.
 */
#include <gtest/gtest.h>

#include "http_client/status.h"

namespace http_client::status {
namespace {

TEST(Status, LinesCarryTheStandardReasonPhrase) {
  struct Case {
    std::uint16_t code;
    std::string_view line;
  };
  const Case cases[] = {
      {200, "200 OK"},
      {301, "301 Moved Permanently"},
      {401, "401 Unauthorized"},
      {404, "404 Not Found"},
      {418, "418 I'm a teapot"},
      {429, "429 Too Many Requests"},
      {500, "500 Internal Server Error"},
      {503, "503 Service Unavailable"},
      {599, "599 <unknown status code>"},
      {306, "306 <unknown status code>"},
      {999, "999 <unknown status code>"},
  };
  // The unknown rows include codes inside the usual range, 306 and 599, so being within 100 to 599
  // is not enough to have a phrase.
  for (const auto& c : cases) EXPECT_EQ(status_line(c.code), c.line);
  EXPECT_EQ(canonical_reason(207), "Multi-Status");
  EXPECT_EQ(canonical_reason(420), std::nullopt);
}

}  // namespace
}  // namespace http_client::status
