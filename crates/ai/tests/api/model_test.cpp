/*
 * Pins down the small value types of the API: reasoning effort, role, model and icon. The enums
 * have separate texts for storage, for debugging and, for roles, for JSON, and the tests check
 * that one form is not accepted in place of another. The model tests check that one wrapper
 * answers the same questions for language and image models, with language-only abilities reported
 * as absent for an image model.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "ai/api/ai_icon.h"
#include "ai/api/model.h"
#include "ai/api/reasoning_effort.h"
#include "ai/api/role.h"
#include "ai/api/role_json.h"
#include "xstd/json/codec.h"

namespace ai::api {
namespace {

using ::testing::HasSubstr;

// Parsing neither trims nor ignores case. Low, Medium and High are stored as ONE, TWO and THREE,
// and the enumerator's own name, "Low", is refused.
TEST(ReasoningEffort, OnlyTheExactStoredFormsParse) {
  struct Case {
    std::string_view text;
    std::optional<ReasoningEffort> expected;
  };
  const Case cases[] = {
      {"ONE", ReasoningEffort::Low},
      {"TWO", ReasoningEffort::Medium},
      {"THREE", ReasoningEffort::High},
      {"one", std::nullopt},
      {" ONE", std::nullopt},
      {"ONE ", std::nullopt},
      {"", std::nullopt},
      {"Low", std::nullopt},
      {"FOUR", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_reasoning_effort(c.text), c.expected) << c.text;

  // Goes through the library's own list, so an effort added there without a matching parse would
  // fail here.
  for (const ReasoningEffort effort : reasoning_efforts()) {
    EXPECT_EQ(parse_reasoning_effort(fmt::format("{}", effort)), effort);
  }
  // Plain formatting gives the stored form and {:?} the enumerator's name. Saving the debug form
  // would store a text that the parser refuses.
  EXPECT_EQ(fmt::format("{} {:?}", ReasoningEffort::High, ReasoningEffort::High), "THREE High");
}

// Support is decided first. Without it the effort is ignored, so {false, Medium} gives the same
// text and icon as {false, none}. A supported model with no effort shares that icon but has a
// different text.
TEST(ReasoningEffort, LabelsAndIconsFollowSupportThenLevel) {
  struct Case {
    bool supported;
    std::optional<ReasoningEffort> effort;
    std::string_view text;
    AiIcon icon;
  };
  const Case cases[] = {
      {true, std::nullopt, "No reasoning", AiIcon::ReasoningNone},
      {true, ReasoningEffort::Low, "Low reasoning effort", AiIcon::ReasoningEffortOne},
      {true, ReasoningEffort::Medium, "Medium reasoning effort", AiIcon::ReasoningEffortTwo},
      {true, ReasoningEffort::High, "High reasoning effort", AiIcon::ReasoningEffortThree},
      {false, std::nullopt, "Reasoning unsupported", AiIcon::ReasoningNone},
      {false, ReasoningEffort::Medium, "Reasoning unsupported", AiIcon::ReasoningNone},
  };
  for (const Case& c : cases) {
    // Reads the effort only when there is one; the first row is labelled "true none".
    const std::string label = fmt::format("{} {}", c.supported, c.effort ? stored_form(*c.effort) : "none");
    EXPECT_EQ(reasoning_effort_support_text(c.supported, c.effort), c.text) << label;
    EXPECT_EQ(reasoning_effort_support_icon(c.supported, c.effort), c.icon) << label;
  }
  // This function has no support flag to look at, so a missing effort can only mean that no
  // reasoning was chosen.
  EXPECT_EQ(reasoning_effort_text(std::nullopt), "No reasoning");
}

// The stored form starts with a capital and the JSON form does not, and neither parser takes the
// other's text. Each row is given to both, with one expected result for each.
TEST(Role, StoredFormAndJsonFormAreDifferentTexts) {
  struct Case {
    std::string_view text;
    std::optional<Role> stored;
    std::optional<Role> json;
  };
  const Case cases[] = {
      {"User", Role::User, std::nullopt},
      {"Assistant", Role::Assistant, std::nullopt},
      {"user", std::nullopt, Role::User},
      {"assistant", std::nullopt, Role::Assistant},
      {"USER", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_role(c.text), c.stored) << c.text;
    // The quotes make the text a JSON string. That works without escaping because the texts in the
    // table contain no quotes or backslashes.
    const auto read = xstd::json::from_str<Role>(fmt::format("\"{}\"", c.text));
    // Turns a read error into nullopt, so the JSON result can be compared like the stored one.
    EXPECT_EQ(read ? std::optional(*read) : std::nullopt, c.json) << c.text;
  }
  EXPECT_EQ(fmt::format("{} {:?}", Role::Assistant, Role::User), "Assistant User");
  EXPECT_EQ(xstd::json::to_string(Role::Assistant), "\"assistant\"");

  // Two kinds of failure have different messages: "system" is a string but not a known role, so
  // the error lists the allowed ones, while the number 1 is not a string at all. Only a part of
  // each message is compared, which leaves the rest free to change.
  const auto unknown = xstd::json::from_str<Role>("\"system\"");
  ASSERT_FALSE(unknown);
  EXPECT_THAT(unknown.error().message(), HasSubstr("expected `user` or `assistant`"));
  const auto number = xstd::json::from_str<Role>("1");
  ASSERT_FALSE(number);
  EXPECT_THAT(number.error().message(), HasSubstr("expected variant identifier"));
}

// The language flags answer false for an image model, but as_language_model gives a null pointer,
// so its result must be checked before use. The id and name work for both kinds.
TEST(Model, AnImageModelSupportsNoLanguageFlag) {
  const Model image = ImageModel{.id = "dall-e-3", .name = "DALL-E 3"};
  EXPECT_FALSE(image.is_reasoning_supported());
  EXPECT_FALSE(image.is_web_search_supported());
  EXPECT_FALSE(image.is_top_k_supported());
  EXPECT_EQ(image.as_language_model(), nullptr);
  EXPECT_EQ(image.id(), "dall-e-3");
  EXPECT_EQ(image.name(), "DALL-E 3");
}

// Each model sets just one of the two flags, so a getter that read the other field would fail in
// one half or the other.
TEST(Model, TopKIsTheModelsOwnFlagNotTheReasoningFlag) {
  const Model reasoning = LanguageModel{.id = "r", .name = "R", .is_reasoning_supported = true};
  EXPECT_TRUE(reasoning.is_reasoning_supported());
  EXPECT_FALSE(reasoning.is_top_k_supported());
  const Model top_k = LanguageModel{.id = "k", .name = "K", .is_top_k_supported = true};
  EXPECT_FALSE(top_k.is_reasoning_supported());
  EXPECT_TRUE(top_k.is_top_k_supported());
}

TEST(Model, EnabledFlagAndBuildersChangeOneFieldEach) {
  // The builders are chained on a temporary and the result becomes the Model; set_enabled_ instead
  // changes a finished Model in place, whichever kind it holds.
  Model model = LanguageModel{.id = "m", .name = "M"}
                    .set_reasoning_supported(true)
                    .set_input_modalities({Modality::Text, Modality::Image})
                    .set_output_modalities({Modality::Text});
  Model image = ImageModel{.id = "i", .name = "I"};
  model.set_enabled_(true);
  image.set_enabled_(true);
  EXPECT_TRUE(model.is_enabled());
  EXPECT_TRUE(image.is_enabled());
  // Must come before the comparison, which dereferences the pointer.
  ASSERT_NE(model.as_language_model(), nullptr);
  // Compares the whole struct. Fields not named here keep their defaults, so a builder that also
  // touched the top-k flag, for example, would be caught.
  EXPECT_EQ(*model.as_language_model(), (LanguageModel{
                                            .id = "m",
                                            .name = "M",
                                            .input_modalities = {Modality::Text, Modality::Image},
                                            .output_modalities = {Modality::Text},
                                            .is_reasoning_supported = true,
                                            .is_enabled = true,
                                        }));
}

TEST(Model, DebugFormListsEveryField) {
  const Model model = LanguageModel{.id = "gpt-4o", .name = "GPT-4o", .max_token_count = 128000,
                                    .input_modalities = {Modality::Text}, .output_modalities = {Modality::Text}};
  // Fields that were not set are printed too: a missing description as None, the output token
  // count as 0 and flags as false.
  EXPECT_EQ(fmt::format("{:?}", model),
            "LanguageModel(LanguageModel { id: \"gpt-4o\", name: \"GPT-4o\", description: None, "
            "max_token_count: 128000, max_output_token_count: 0, input_modalities: [Text], "
            "output_modalities: [Text], is_reasoning_supported: false, is_web_search_supported: false, "
            "is_top_k_supported: false, is_enabled: false })");
  const Model image = ImageModel{
      .id = "x", .name = "X", .description = xstd::SharedString("d"), .output_modalities = {Modality::Image}};
  // An image model has no token counts or ability flags in its text, and is_enabled comes before
  // the modality lists instead of last.
  EXPECT_EQ(fmt::format("{:?}", image),
            "ImageModel(ImageModel { id: \"x\", name: \"X\", description: Some(\"d\"), is_enabled: false, "
            "input_modalities: [], output_modalities: [Image] })");
}

// Display names follow no single rule: some are lower case with hyphens, while others repeat the
// enumerator, as "V0" does. A name therefore cannot be worked out from the enumerator alone.
TEST(AiIcon, NamesFollowTheSet) {
  EXPECT_EQ(display_name(AiIcon::Ai), "Ai");
  EXPECT_EQ(display_name(AiIcon::OpenAi), "open-ai");
  EXPECT_EQ(display_name(AiIcon::PublicaiCo), "publicai-co");
  EXPECT_EQ(display_name(AiIcon::V0), "V0");
  EXPECT_EQ(display_name(AiIcon::ReasoningEffortThree), "ReasoningEffortThree");
  EXPECT_EQ(icon(Modality::Text), AiIcon::Text);
  EXPECT_EQ(icon(Modality::Image), AiIcon::Image);
}

}  // namespace
}  // namespace ai::api
