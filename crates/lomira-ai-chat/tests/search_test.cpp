/*
 * Checks two lookups: the search for prompts by name, and the choice of a provider's model by a
 * pair of ids. The search tests build prompts in memory with library, which numbers them from 1,
 * and compare the ids that prompts_from_search_text returns. The model test works inside a single
 * update of a loop app: it replaces the model list held by the application state, then looks
 * entries up through that same state entity.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ai/provider/provider.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ai_chat/xai_chat/provider_model.h"
#include "lomira_ai_chat/xmodels/prompt_search.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::xmodels {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Ids count up from 1 in list order, so an expected id is also the entry's position in the list.
std::vector<Prompt> library(std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
  std::vector<Prompt> prompts;
  std::int64_t id = 0;
  for (const auto& [name, content] : entries) {
    prompts.push_back(Prompt{.id = ++id, .name = xstd::SharedString(name), .content = xstd::SharedString(content)});
  }
  return prompts;
}

std::vector<std::int64_t> ids(const std::vector<Prompt>& prompts) {
  std::vector<std::int64_t> out;
  for (const auto& prompt : prompts) out.push_back(prompt.id);
  return out;
}

// The names are deliberately out of alphabetical order, so sorting by name would give 2, 1, 3 and
// fail.
TEST(PromptSearch, AnEmptyTextKeepsEveryPromptInOrderWithScoreZero) {
  const auto prompts = library({{"b", ""}, {"a", ""}, {"c", ""}});
  const auto found = prompts_from_search_text(prompts, "");
  EXPECT_THAT(ids(found), ElementsAre(1, 2, 3));
  for (const auto& prompt : found) EXPECT_EQ(prompt.score, 0);
}

struct SearchCase {
  std::string_view label;
  std::string_view text;
  // In ascending order, because the test sorts the ids it gets before comparing.
  std::vector<std::int64_t> found;
};

TEST(PromptSearch, WhatATextFinds) {
  const auto prompts = library({
      {"Write A Poem", "verses"},     // 1
      {"write a poem", "verses"},     // 2
      {"Élan vital", "spirit"},       // 3
      {"élan", "spirit"},             // 4
      {"Summary", "poem in the content"},  // 5
  });
  // A blank has to be matched like a letter, but the two need not be adjacent: "Write A Poem" has
  // two blanks and is found by two, while "Élan vital" has one and is not.
  const SearchCase cases[] = {
      {"lower case finds both cases", "poem", {1, 2}},
      {"an ASCII capital is case-sensitive", "Poem", {1}},
      {"an accented capital is not", "Élan", {3, 4}},
      {"the content is not searched", "content", {}},
      {"blanks are a pattern", "  ", {1, 2}},
      {"nothing matches", "zzz", {}},
  };
  for (const auto& c : cases) {
    auto found = ids(prompts_from_search_text(prompts, c.text));
    // Only the set of matches counts here; ranking has its own test below.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.found) << c.label;
  }
}

TEST(PromptSearch, BetterMatchesComeFirstAndTiesKeepTheirOrder) {
  const auto prompts = library({{"xtranslatex", ""}, {"same", ""}, {"Translate", ""}, {"same", ""}});
  // Prompt 3 is listed after prompt 1 yet comes first: "trans" opens the name "Translate", but
  // sits inside "xtranslatex".
  const auto by_score = prompts_from_search_text(prompts, "trans");
  EXPECT_THAT(ids(by_score), ElementsAre(3, 1));
  EXPECT_GT(by_score[0].score, by_score[1].score);
  const auto ties = prompts_from_search_text(prompts, "same");
  EXPECT_THAT(ids(ties), ElementsAre(2, 4));
  EXPECT_EQ(ties[0].score, ties[1].score);
  EXPECT_EQ(ties[0].name, "same");
}

TEST(ProviderModelLookup, ExactIdsAndTheFirstOfTwins) {
  // Declared before the app, so it is destroyed after it.
  testing::DataHome home;
  xruntime::testing::LoopApp f;
  f.update([](zuda::App& app) {
    using ai::provider::Member;
    using ai::provider::Provider;
    using ai::provider::ProviderModel;
    const auto model = [](std::string_view id, std::string_view name) {
      return ai::api::Model(ai::api::ImageModel{.id = xstd::SharedString(id), .name = xstd::SharedString(name)});
    };
    const auto state = chat_app::app_state_entity(nullptr, app);
    // All three models have the id m1, and the first and third share the provider too. The lookup
    // must therefore compare both ids and stop at the first hit, "first" and not "twin".
    ai_ui::provider_model_select::replace_provider_models(
        state.read(app).provider_model_vec_entity,
        {ProviderModel(Provider(Member::OpenAI, nullptr), model("m1", "first")),
         ProviderModel(Provider(Member::Anthropic, nullptr), model("m1", "other")),
         ProviderModel(Provider(Member::OpenAI, nullptr), model("m1", "twin"))},
        app);
    const xstd::SharedString openai(Provider(Member::OpenAI, nullptr).id());

    const auto* found = xai_chat::provider_model_from_app_state_entity(openai, xstd::SharedString("m1"), state, app);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->model().name(), "first");

    // A missing id on either side finds nothing, and neither does one that differs in case or by a
    // trailing blank.
    const std::optional<xstd::SharedString> none;
    EXPECT_EQ(xai_chat::provider_model_from_app_state_entity(openai, none, state, app), nullptr);
    EXPECT_EQ(xai_chat::provider_model_from_app_state_entity(none, xstd::SharedString("m1"), state, app), nullptr);
    EXPECT_EQ(xai_chat::provider_model_from_app_state_entity(openai, xstd::SharedString("M1"), state, app), nullptr);
    EXPECT_EQ(xai_chat::provider_model_from_app_state_entity(xstd::SharedString(openai.to_string() + " "),
                                                   xstd::SharedString("m1"), state, app),
              nullptr);
  });
}

}  // namespace
}  // namespace lomira_ai_chat::xmodels
