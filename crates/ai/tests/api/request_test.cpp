/*
 * Checks how messages and requests present themselves. A message must give the text of its content
 * in the same way whether it comes from the user or the assistant, and the debug text of chat,
 * image and audio requests must show their fields in a fixed order, set or not.
 */
#include <gtest/gtest.h>

#include <string>

#include <fmt/core.h>

#include "ai/api/content.h"
#include "ai/api/request.h"

namespace ai::api {
namespace {

// The parameter type lets a braced list of different part types convert into one list.
Content parts(Content::Parts list) { return content_from_parts(std::move(list)); }

TEST(Message, ContentTextIsTheContentsTextForEitherKind) {
  struct Case {
    std::string_view label;
    Content content;
    std::string_view text;
  };
  // A link's "page" is not part of the text: "a", link, "b" gives "a\n\nb". Files add nothing
  // either, so a list without text parts gives an empty text.
  const Case cases[] = {
      {"plain text", Content(xstd::SharedString("hello")), "hello"},
      {"text parts", parts({Text{"a"}, Link{"https://a.example", "page"}, Text{"b"}}), "a\n\nb"},
      {"no text part", parts({RemoteFile{"https://a.example/x.png"}, Base64File{"iVBORw0KGgo="}}), ""},
      {"empty list", parts({}), ""},
  };
  for (const Case& c : cases) {
    // The content is copied into both messages, since the case is const. None of the rows holds a
    // BytesFile, whose copy would lose an unread body.
    const Message user = UserMessage{c.content};
    const Message assistant =
        AssistantMessage{.provider_message_id = xstd::SharedString("resp_1"), .content = c.content};
    EXPECT_EQ(user.content_text(), c.text) << c.label;
    EXPECT_EQ(assistant.content_text(), c.text) << c.label;
  }
}

TEST(Request, DebugTextsListEveryFieldInOrder) {
  // Settings left out print as None, which keeps "not set" apart from a value of 0.
  const Request empty{.model_id = "gpt-4o"};
  EXPECT_EQ(fmt::format("{:?}", empty),
            "Request { model_id: \"gpt-4o\", messages: [], is_web_search_enabled: None, reasoning_effort: None, "
            "system_prompt: None, temperature: None, output_token_limit: None, presence_penalty: None, "
            "frequency_penalty: None, top_p: None, top_k: None }");

  // Designated initializers must follow the order of declaration, so this list also shows the
  // order in which the members are declared; the debug text below keeps to it.
  const Request full{
      .model_id = "o3",
      .messages = {UserMessage{Content(xstd::SharedString("hi"))},
                   AssistantMessage{.provider_message_id = std::nullopt, .content = Content(xstd::SharedString("yo"))}},
      .is_web_search_enabled = true,
      .reasoning_effort = ReasoningEffort::Medium,
      .system_prompt = xstd::SharedString("be brief"),
      .temperature = 1.0,
      .output_token_limit = 4000,
      .presence_penalty = -0.5,
      .frequency_penalty = 0.25,
      .top_p = 0.9,
      .top_k = 40,
  };
  // The content's own debug text is inserted instead of being spelled out, so this test fixes only
  // the frame around it. Floating-point settings keep a decimal point, as in Some(1.0), while
  // integer limits print as Some(4000).
  EXPECT_EQ(fmt::format("{:?}", full),
            "Request { model_id: \"o3\", messages: [User { content: " +
                fmt::format("{:?}", full.messages[0].content()) +
                " }, Assistant { provider_message_id: None, content: " +
                fmt::format("{:?}", full.messages[1].content()) +
                " }], is_web_search_enabled: Some(true), reasoning_effort: Some(Medium), "
                "system_prompt: Some(\"be brief\"), temperature: Some(1.0), output_token_limit: Some(4000), "
                "presence_penalty: Some(-0.5), frequency_penalty: Some(0.25), top_p: Some(0.9), top_k: Some(40) }");

  // Prints under the plain name "Request", like the chat request. The count n is shown bare
  // because it is not optional; size is, so it appears inside Some.
  const ImageRequest image{.model_id = "dall-e-3", .content = Content(xstd::SharedString("a cat")), .n = 1,
                           .size = xstd::SharedString("1024x1024")};
  EXPECT_EQ(fmt::format("{:?}", image), "Request { model_id: \"dall-e-3\", content: " +
                                            fmt::format("{:?}", image.content) +
                                            ", n: 1, size: Some(\"1024x1024\") }");
  // Also prints as "Request", with the unset voice shown as None.
  const AudioRequest audio{.model_id = "tts-1", .input = "hello"};
  EXPECT_EQ(fmt::format("{:?}", audio), "Request { model_id: \"tts-1\", input: \"hello\", voice: None }");
}

}  // namespace
}  // namespace ai::api
