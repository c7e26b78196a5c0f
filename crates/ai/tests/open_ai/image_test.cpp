/*
 * Pins the bodies built for image and speech requests, and how image replies turn into content
 * parts. Each request test builds a provider-neutral request, runs one converter and compares the
 * JSON, form or debug text with an exact string, so a change in key order or an extra key fails
 * it. The reply test is a table: every body is read as the same record, converted to an
 * api::Response and flattened to short strings for comparison. A model id is checked against the
 * model type given as the template argument, so an id is valid only for its own provider.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "ai/api/request.h"
#include "ai/hugging_face/image_request.h"
#include "ai/open_ai/image_request.h"
#include "ai/open_ai/image_response.h"
#include "ai/open_ai/models.h"
#include "ai/open_ai/speech_request.h"
#include "ai/stability/image_request.h"
#include "ai/x_ai/image_response.h"
#include "ai/x_ai/models.h"
#include "xstd/json/codec.h"

namespace ai::open_ai {
namespace {

// Leaves n and size at their defaults, which is why the bodies below show "n":1 and no size unless
// a test sets them.
api::ImageRequest image_request(std::string_view model_id, api::Content content) {
  return api::ImageRequest{.model_id = xstd::SharedString(model_id), .content = std::move(content)};
}

// The image sits between the texts so that a converter must drop it and still join its neighbours:
// the expected prompt is "a\n\nb", with one blank line and no trace of the image.
api::Content two_texts_and_an_image() {
  return api::content_from_parts({api::Text{"a"}, api::Base64File{"iVBORw0K"}, api::Text{"b"}});
}

// Each part as "text: …", "remote: …" or "base64: …".
std::vector<std::string> parts_of(const api::Response& response) {
  // Besides building the list, this checks for every converted reply that no provider message id
  // was set.
  std::vector<std::string> shown;
  EXPECT_FALSE(response.provider_message_id.has_value());
  // A missing content gets an entry of its own, so it can't be mistaken for an empty parts list,
  // which gives {} and is what the "no images" case expects.
  if (!response.content) return {"no content"};
  const auto* parts = std::get_if<api::Content::Parts>(&response.content->form());
  if (parts == nullptr) return {"a text content"};
  // A part of a kind not named here adds no entry, so it would show up only as a list that is too
  // short.
  for (const auto& part : *parts) {
    if (const auto* text = std::get_if<api::Text>(&part)) shown.push_back("text: " + text->text.to_string());
    if (const auto* remote = std::get_if<api::RemoteFile>(&part)) shown.push_back("remote: " + remote->url.to_string());
    if (const auto* file = std::get_if<api::Base64File>(&part)) shown.push_back("base64: " + file->base64.to_string());
  }
  return shown;
}

// The converter is a template over the provider's model type. Size is left out of the JSON when
// unset, and the debug form shows the model's enum name where the JSON shows its wire id.
TEST(ImageRequest, TheModelsOfEachForm) {
  auto dall_e = image_request_from_api_request<ImageModel>(image_request("dall-e-3", api::Content("a cat")));
  ASSERT_TRUE(dall_e.has_value());
  EXPECT_EQ(xstd::json::to_string(*dall_e), R"({"model":"dall-e-3","n":1,"prompt":"a cat"})");

  api::ImageRequest sized = image_request("gpt-image-1", two_texts_and_an_image());
  sized.n = 2;
  sized.size = xstd::SharedString("1024x1536");
  auto gpt = image_request_from_api_request<ImageModel>(std::move(sized));
  ASSERT_TRUE(gpt.has_value());
  // Inside the raw string, \n is a backslash and an n: the JSON escape of the blank line between
  // the two texts.
  EXPECT_EQ(xstd::json::to_string(*gpt), R"({"model":"gpt-image-1","n":2,"prompt":"a\n\nb","size":"1024x1536"})");
  EXPECT_EQ(fmt::format("{:?}", *gpt), R"(Request_ { model: GptImage1, n: 2, prompt: "a\n\nb", size: Some("1024x1536") })");

  auto grok = image_request_from_api_request<x_ai::ImageModel>(image_request("grok-2-image-1212", api::Content("x")));
  ASSERT_TRUE(grok.has_value());
  EXPECT_EQ(xstd::json::to_string(*grok), R"({"model":"grok-2-image-1212","n":1,"prompt":"x"})");

  // The lookup is exact: another case, another provider's id and an empty id all give the same
  // error.
  for (const std::string_view id : {"DALL-E-3", "grok-2-image-1212", ""}) {
    auto refused = image_request_from_api_request<ImageModel>(image_request(id, api::Content("x")));
    ASSERT_FALSE(refused.has_value()) << id;
    EXPECT_EQ(refused.error().message(), "model id should be valid") << id;
  }
  auto refused = image_request_from_api_request<x_ai::ImageModel>(image_request("dall-e-3", api::Content("x")));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "model id should be valid");
}

// These three bodies carry less than the request holds: Hugging Face's has neither model nor
// count, Stability's form has the prompt alone, and the speech body fills in a voice.
TEST(ImageRequest, HuggingFaceStabilityAndSpeechBodies) {
  EXPECT_EQ(xstd::json::to_string(hugging_face::image_request_from_api_request(
                image_request("black-forest-labs/FLUX.1-dev", two_texts_and_an_image()))),
            R"({"inputs":"a\n\nb"})");
  // With no text part at all the prompt becomes an empty string, and the key is still sent.
  EXPECT_EQ(xstd::json::to_string(hugging_face::image_request_from_api_request(image_request(
                "m", api::content_from_parts({api::Base64File{"iVBORw0K"}})))),
            R"({"inputs":""})");

  const stability::ImageRequest cat = stability::image_request_from_api_request(image_request("core", api::Content("cat")));
  EXPECT_EQ(fmt::format("{:?}", cat), R"(ImageRequest { prompt: "cat" })");
  const stability::FormBody form = stability::form_body(cat);
  EXPECT_EQ(form.content_type, "multipart/form-data; boundary=boundary");
  // The whole form is compared, including its end: nothing follows the closing "--boundary--", not
  // even a line break.
  EXPECT_EQ(form.bytes, "--boundary\r\nContent-Disposition: form-data; name=\"prompt\"\r\n\r\ncat\r\n--boundary--");

  // No voice is set here, so "alloy" is filled in; the next request shows that a voice that is set
  // replaces it.
  EXPECT_EQ(xstd::json::to_string(speech_request_from_api_request(
                api::AudioRequest{.model_id = "gpt-4o-mini-tts", .input = "Hello \"there\""})),
            R"({"model":"gpt-4o-mini-tts","input":"Hello \"there\"","voice":"alloy"})");
  const SpeechRequest nova = speech_request_from_api_request(
      api::AudioRequest{.model_id = "gpt-4o-mini-tts", .input = "Hi", .voice = xstd::SharedString("nova")});
  EXPECT_EQ(fmt::format("{:?}", nova), R"(SpeechRequest { model: "gpt-4o-mini-tts", input: "Hi", voice: "nova" })");
}

// The prompt holds "--boundary--" on a line of its own. Under the usual boundary a reader would
// take that line for the end of the form and lose the "b" after it, so another boundary has to be
// chosen.
TEST(ImageRequest, APromptHoldingTheBoundaryGetsAnotherOne) {
  const std::string prompt = "a\r\n--boundary--\r\nb";
  const stability::FormBody form = stability::form_body(stability::ImageRequest{xstd::SharedString(prompt)});
  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_EQ(form.content_type.substr(0, prefix.size()), prefix);
  // The boundary differs from the fixed one, so it is taken from the content type and then used to
  // build the expected body.
  const std::string boundary = form.content_type.substr(prefix.size());
  EXPECT_NE(boundary, "boundary");
  // 36 characters is the length of a UUID in its usual text form.
  EXPECT_EQ(boundary.size(), 36u);
  // The rule multipart needs: the delimiter must not occur inside the value it encloses.
  EXPECT_EQ(prompt.find("--" + boundary), std::string::npos);
  EXPECT_EQ(form.bytes, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"prompt\"\r\n\r\n" + prompt +
                            "\r\n--" + boundary + "--");
}

struct ReplyCase {
  std::string label;
  std::string body;
  // Compared only when error is empty; failing cases leave it as {}.
  std::vector<std::string> parts;
  // Set when the body does not read: a piece of the reading error.
  std::string error = {};
};

// Reads each body as Record and converts it, or checks why it does not read.
template <typename Record>
void check_replies(const std::vector<ReplyCase>& cases) {
  // An ASSERT leaves this function, so one body with the wrong outcome ends the table, while a
  // wrong EXPECT lets the later cases run.
  for (const auto& c : cases) {
    auto response = xstd::json::from_str<Record>(c.body);
    if (!c.error.empty()) {
      ASSERT_FALSE(response.has_value()) << c.label;
      EXPECT_NE(response.error().message().find(c.error), std::string::npos) << c.label << ": " << response.error().message();
      // A body that did not read has no record to convert, so the loop must not go on to the lines
      // below.
      continue;
    }
    ASSERT_TRUE(response.has_value()) << c.label << ": " << response.error().message();
    EXPECT_EQ(parts_of(api_response_from_response(std::move(*response))), c.parts) << c.label;
  }
}

// Replies from several services are read as one record, so each member that some service leaves
// out or sends as null has a case here.
TEST(ImageResponse, RepliesIntoParts) {
  const std::string usage =
      R"("usage":{"input_tokens":10,"input_tokens_details":{"image_tokens":0,"text_tokens":10},"output_tokens":100,"total_tokens":110})";
  // A revised prompt becomes a text part just before its image. Null or absent adds none, while an
  // empty string still adds an empty text, shown as "text: ". An image needs b64_json or url, and
  // a null url counts as absent; with both present only the bytes are kept. An empty data list is
  // a valid reply, a missing one is not.
  check_replies<ImageResponse>({
      {"only b64_json", R"({"data":[{"b64_json":"iVBOR"}]})", {"base64: iVBOR"}},
      {"only url", R"({"data":[{"url":"https://x.test/1.png"}]})", {"remote: https://x.test/1.png"}},
      {"every optional member",
       R"({"created":1,"background":"opaque","data":[{"revised_prompt":"p","b64_json":"iVBOR"}],"output_format":"png",)"
       R"("quality":"high","size":"1024x1024",)" + usage + "}",
       {"text: p", "base64: iVBOR"}},
      {"DALL-E: two images, one revised",
       R"({"created":1,"data":[{"revised_prompt":"a fluffy cat","url":"https://x.test/1.png"},{"url":"https://x.test/2.png","revised_prompt":null}]})",
       {"text: a fluffy cat", "remote: https://x.test/1.png", "remote: https://x.test/2.png"}},
      {"GPT Image without output_format, size or usage", R"({"created":1,"data":[{"b64_json":"iVBOR"}]})",
       {"base64: iVBOR"}},
      {"usage without token details",
       R"({"data":[{"b64_json":"iVBOR"}],"usage":{"input_tokens":1,"output_tokens":1,"total_tokens":2}})",
       {"base64: iVBOR"}},
      {"both forms: the bytes win", R"({"data":[{"url":"https://x.test/1.png","b64_json":"iVBOR"}]})", {"base64: iVBOR"}},
      {"xAI: URLs with revised prompts", R"({"data":[{"url":"u1","revised_prompt":"p1"},{"url":"u2"}]})",
       {"text: p1", "remote: u1", "remote: u2"}},
      {"xAI: Base64 with an empty revised prompt", R"({"data":[{"b64_json":"iVBOR","revised_prompt":""}]})",
       {"text: ", "base64: iVBOR"}},
      {"no images", R"({"created":1,"data":[]})", {}},
      {"without data", R"({})", {}, "missing field `data`"},
      {"an image without its bytes", R"({"data":[{"revised_prompt":"p"}]})", {}, "missing field `b64_json` or `url`"},
      {"null url", R"({"data":[{"url":null}]})", {}, "missing field `b64_json` or `url`"},
      {"numeric url", R"({"data":[{"url":12}]})", {}, "expected a string"},
      {"fractional created", R"({"created":1.5,"data":[]})", {}, "expected i64"},
  });
}

}  // namespace
}  // namespace ai::open_ai
