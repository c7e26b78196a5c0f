/*
 * Pins the model catalogues of the providers: their sizes and order, and the ids, names, flags and
 * modalities of their rows. Most lists come from enum values, which `catalogue_models` and
 * `to_model` turn into common rows and `model_from_id` finds again by id. JSON is a separate path,
 * and its names can differ from the ids. Adding or removing a row changes the counts expected
 * here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "ai/anthropic/models.h"
#include "ai/api/catalogue.h"
#include "ai/api/catalogue_json.h"
#include "ai/google_ai/models.h"
#include "ai/hugging_face/models.h"
#include "ai/open_ai/models.h"
#include "ai/stability/models.h"
#include "ai/vercel/models.h"
#include "ai/x_ai/models.h"
#include "xstd/json/codec.h"

namespace ai::api {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<std::string> ids(const std::vector<Model>& models) {
  std::vector<std::string> ids;
  for (const Model& model : models) ids.push_back(model.id().to_string());
  return ids;
}

// The result points into `models`, so the list must outlive its use. It must not be empty either,
// as a name that is not found marks the test as failed and then falls back to the first row.
const Model& by_name(const std::vector<Model>& models, std::string_view name) {
  for (const Model& model : models) {
    if (model.name() == name) return model;
  }
  ADD_FAILURE() << "no model named " << name;
  return models.front();
}

// The xAI language and Vercel rows have the enum value's name as their id, such as Grok2Vision,
// not the wire name.
TEST(Catalogue, CountsKindsAndOrder) {
  struct Case {
    std::string_view label;
    std::vector<Model> models;
    std::size_t size;
    std::string_view first;
    std::string_view last;
    bool language;
  };
  const Case cases[] = {
      {"OpenAI language", catalogue_models<open_ai::LanguageModel>(), 20, "gpt-5.1", "o1", true},
      {"OpenAI image", catalogue_models<open_ai::ImageModel>(), 3, "gpt-image-1", "dall-e-2", false},
      {"Anthropic", catalogue_models<anthropic::LanguageModel>(), 9, "claude-opus-4-5", "claude-3-haiku-20240307",
       true},
      {"Google AI", catalogue_models<google_ai::Model>(), 8, "gemini-3-pro-preview",
       "gemini-2.0-flash-preview-image-generation", true},
      {"xAI language", catalogue_models<x_ai::LanguageModel>(), 7, "GrokCodeFast1", "Grok2Vision", true},
      {"xAI image", catalogue_models<x_ai::ImageModel>(), 1, "grok-2-image-1212", "grok-2-image-1212", false},
      {"Vercel", catalogue_models<vercel::LanguageModel>(), 2, "VZeroOnePointFiveLarge", "VZeroOnePointFiveMedium",
       true},
      {"Stability", catalogue_models<stability::ImageModel>(), 3, "ultra", "sd3", false},
  };
  for (const Case& c : cases) {
    // The test stops here on a wrong size, since `front` and `back` need a list that is not empty.
    ASSERT_EQ(c.models.size(), c.size) << c.label;
    EXPECT_EQ(c.models.front().id(), c.first) << c.label;
    EXPECT_EQ(c.models.back().id(), c.last) << c.label;
    for (const Model& model : c.models) {
      // The kind goes by the row, not by what the model makes:
      // gemini-2.0-flash-preview-image-generation counts as a language model.
      EXPECT_EQ(model.as_language_model() != nullptr, c.language) << c.label << " " << model.id().view();
      EXPECT_FALSE(model.is_enabled()) << c.label << " " << model.id().view();
      EXPECT_FALSE(model.is_top_k_supported()) << c.label << " " << model.id().view();
      EXPECT_FALSE(model.description()) << c.label << " " << model.id().view();
    }
  }
}

// For OpenAI the id, the formatted value and the JSON string hold the same text, and the lookup
// takes nothing looser: the display name GPT-4o and the dated gpt-4o-2024-08-06 are both refused.
TEST(Catalogue, OpenAiIdsRoundTripAndDisplayNamesDoNotParse) {
  for (const auto value : catalogue_values<open_ai::LanguageModel>()) {
    const std::string id = fmt::format("{}", value);
    EXPECT_EQ(model_from_id<open_ai::LanguageModel>(id), value) << id;
    EXPECT_EQ(xstd::json::to_string(value), fmt::format("\"{}\"", id));
  }
  const auto display_name = model_from_id<open_ai::LanguageModel>("GPT-4o");
  ASSERT_FALSE(display_name);
  EXPECT_EQ(display_name.error().message(), "Matching variant not found");
  EXPECT_FALSE(model_from_id<open_ai::LanguageModel>("gpt-4o-2024-08-06"));
  EXPECT_EQ(fmt::format("{:?}", open_ai::LanguageModel::FourOmniMini), "FourOmniMini");
}

// Grok4 is the id and grok-4 the JSON form, and the lookup by id refuses the JSON form. A value
// kept as one of them must be read back by the matching path.
TEST(Catalogue, XAiAndVercelIdsAreValueNamesAndTheirJsonIsTheWireName) {
  EXPECT_EQ(model_from_id<x_ai::LanguageModel>("Grok4"), x_ai::LanguageModel::Grok4);
  EXPECT_FALSE(model_from_id<x_ai::LanguageModel>("grok-4"));
  EXPECT_EQ(xstd::json::to_string(x_ai::LanguageModel::Grok4), "\"grok-4\"");
  EXPECT_EQ(xstd::json::from_str<x_ai::LanguageModel>("\"grok-4\""), x_ai::LanguageModel::Grok4);
  EXPECT_EQ(to_model(x_ai::LanguageModel::Grok4).id(), "Grok4");

  const auto vercel = catalogue_models<vercel::LanguageModel>();
  EXPECT_THAT(ids(vercel), ElementsAre("VZeroOnePointFiveLarge", "VZeroOnePointFiveMedium"));
  // For Vercel the row's name is the wire name, so name and JSON agree while the id differs.
  EXPECT_EQ(vercel[0].name(), "v0-1.5-lg");
  EXPECT_EQ(vercel[1].name(), "v0-1.5-md");
  EXPECT_EQ(xstd::json::to_string(vercel::LanguageModel::VZeroOnePointFiveMedium), "\"v0-1.5-md\"");
  EXPECT_FALSE(model_from_id<vercel::LanguageModel>("v0-1.5-md"));
}

// One capital letter is enough to make reading fail, and a display name is not accepted in place
// of the wire name. The error quotes the text it was given.
TEST(Catalogue, JsonReadingIsExact) {
  EXPECT_EQ(xstd::json::from_str<google_ai::Model>("\"gemini-2.5-flash\""), google_ai::Model::Gemini25Flash);
  const auto wrong_case = xstd::json::from_str<google_ai::Model>("\"Gemini-2.5-flash\"");
  ASSERT_FALSE(wrong_case);
  EXPECT_THAT(wrong_case.error().message(), HasSubstr("unknown variant `Gemini-2.5-flash`"));
  EXPECT_FALSE(xstd::json::from_str<open_ai::ImageModel>("\"GPT Image 1\""));
}

// `ElementsAre` compares the whole list in order, so a modality added to a row fails here just as
// a missing one does.
TEST(Catalogue, RowsCarryTheirFlagsAndModalities) {
  const auto open_ai = catalogue_models<open_ai::LanguageModel>();
  // Flags belong to the single row, not to the model family: GPT-5 has no web search, GPT-5 mini
  // has.
  EXPECT_FALSE(by_name(open_ai, "GPT-5").is_web_search_supported());
  EXPECT_TRUE(by_name(open_ai, "GPT-5 mini").is_web_search_supported());
  EXPECT_THAT(by_name(open_ai, "GPT-4o").input_modalities(), ElementsAre(Modality::Text));
  EXPECT_EQ(by_name(open_ai, "GPT-4.1").as_language_model()->max_token_count, 1047576u);
  EXPECT_TRUE(by_name(open_ai, "o3").is_reasoning_supported());

  const auto google = catalogue_models<google_ai::Model>();
  EXPECT_THAT(by_name(google, "Gemini 2.5 Flash Image").output_modalities(),
              ElementsAre(Modality::Text, Modality::Image));
  EXPECT_THAT(by_name(google, "Gemini 2.5 Pro").input_modalities(), ElementsAre(Modality::Text, Modality::Image));

  const auto grok = catalogue_models<x_ai::LanguageModel>();
  EXPECT_THAT(by_name(grok, "Grok 2 Vision").output_modalities(), ElementsAre(Modality::Image));
  // The list is a temporary that lives to the end of the full expression, long enough for the
  // reference `by_name` returns.
  EXPECT_FALSE(by_name(catalogue_models<anthropic::LanguageModel>(), "Claude 3.5 Haiku").is_reasoning_supported());
  EXPECT_THAT(by_name(catalogue_models<open_ai::ImageModel>(), "GPT Image 1").input_modalities(),
              ElementsAre(Modality::Text, Modality::Image));
}

TEST(Catalogue, HuggingFaceListHasThirteenAndOneDescription) {
  const auto models = hugging_face::language_models();
  // Rows up to index 12 are read below, so a shorter list must end the test here.
  ASSERT_EQ(models.size(), 13u);
  std::vector<std::string> described;
  for (std::size_t i = 0; i < models.size(); ++i) {
    // The order matters: the eleven language models come first and the other two rows last.
    EXPECT_EQ(models[i].as_language_model() != nullptr, i < 11) << models[i].id().view();
    if (models[i].description()) described.push_back(models[i].name().to_string());
  }
  EXPECT_THAT(described, ElementsAre("Phi 4"));
  EXPECT_EQ(models[0].id(), "openai/gpt-oss-120b:fireworks-ai");
  EXPECT_EQ(models[12].name(), "Stable Diffusion 3 Medium");
  EXPECT_THAT(models[12].output_modalities(), ElementsAre(Modality::Image));
  const LanguageModel& gemma = *models[2].as_language_model();
  EXPECT_EQ(gemma.max_token_count, 128000u);
  EXPECT_EQ(gemma.max_output_token_count, 8192u);
}

}  // namespace
}  // namespace ai::api
