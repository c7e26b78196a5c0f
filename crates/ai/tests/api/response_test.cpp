/*
 * Checks that a response gives its content away once, and that setting, clearing and printing it
 * agree.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <fmt/core.h>

#include "ai/api/response.h"

namespace ai::api {
namespace {

using xstd::SharedString;

std::string debug(const Response& response) { return fmt::format("{:?}", response); }

TEST(Response, TakingAndSettingContent) {
  Response empty;
  EXPECT_EQ(debug(empty), "Response { provider_message_id: None, content: None }");
  // Taking from an empty response returns nothing and leaves it unchanged.
  EXPECT_FALSE(empty.take_content());
  EXPECT_EQ(debug(empty), "Response { provider_message_id: None, content: None }");

  Response text = Response().set_content(Content(SharedString("Hel")));
  // The content is moved out and the field is emptied, so a second take finds nothing.
  const auto taken = text.take_content();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->text(), "Hel");
  EXPECT_FALSE(text.content);
  EXPECT_FALSE(text.take_content());

  // Passing nullopt clears content set earlier.
  Response cleared = Response().set_content(Content(SharedString("x"))).set_content(std::nullopt);
  EXPECT_FALSE(cleared.content);

  Response item{.provider_message_id = SharedString("resp_1"), .content = std::nullopt};
  // Changes the response in place, whereas set_content is chained.
  item.set_content_(Content(SharedString("a \"quoted\" text")));
  EXPECT_EQ(debug(item),
            R"(Response { provider_message_id: Some("resp_1"), content: Some(Text("a \"quoted\" text")) })");
}

}  // namespace
}  // namespace ai::api
