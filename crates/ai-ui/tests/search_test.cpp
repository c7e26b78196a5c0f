#include "ai_ui/provider_model_select/search.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ai_ui::provider_model_select {
namespace {

using ai::provider::Member;
using ai::provider::Provider;
using ai::provider::ProviderModel;

ProviderModel entry(Member member, std::string_view name) {
  return ProviderModel(Provider(member, nullptr),
                       ai::api::LanguageModel{.id = xstd::SharedString(name), .name = xstd::SharedString(name)});
}

// As the application state lists them: provider after provider.
const std::vector<ProviderModel>& models() {
  static const std::vector<ProviderModel> listed = {
      entry(Member::OpenAI, "GPT-4o"),           entry(Member::OpenAI, "o3"),
      entry(Member::Anthropic, "Claude Sonnet"), entry(Member::Anthropic, "Claude Haiku"),
      entry(Member::XAI, "Grok 3"),              entry(Member::Ollama, "gpt-oss"),
  };
  return listed;
}

ModelAt model_at(const std::vector<ProviderModel>& listed) {
  return [&listed](std::size_t ix) -> const ProviderModel& { return listed[ix]; };
}

std::vector<SearchHit> search(std::string_view text) {
  std::vector<std::string> texts;
  for (const ProviderModel& model : models()) texts.push_back(provider_model_search_text(model));
  return search_provider_models(texts, text);
}

std::vector<std::string> names(const std::vector<SearchHit>& shown) {
  std::vector<std::string> out;
  for (const SearchHit& hit : shown) out.emplace_back(models()[hit.ix].model().name().view());
  return out;
}

TEST(ProviderModelSearch, KeepsAndOrdersByTheProviderAndModelName) {
  struct Case {
    std::string_view search;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"", {"GPT-4o", "o3", "Claude Sonnet", "Claude Haiku", "Grok 3", "gpt-oss"}},
      // Lower case ignores case (a letter of the other case scores a
      // little less); a capital makes it count.
      {"gpt", {"gpt-oss", "GPT-4o"}},
      {"GPT", {"GPT-4o"}},
      // The provider's name is in every one of its models' texts.
      {"anthropic", {"Claude Sonnet", "Claude Haiku"}},
      // The space between the two names is in every text; equal scores
      // keep the list's order.
      {" ", {"GPT-4o", "o3", "Claude Sonnet", "Claude Haiku", "Grok 3", "gpt-oss"}},
      {"claude", {"Claude Sonnet", "Claude Haiku"}},
      // A tighter match ranks first.
      {"haiku", {"Claude Haiku"}},
      // A "3" after a space outranks one after a letter, against the list.
      {"3", {"Grok 3", "o3"}},
      {"zzz", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names(search(c.search)), c.shown) << "\"" << c.search << "\"";
  }
}

TEST(ProviderModelSearch, AMatchHasAScoreAndAnEmptySearchScoresNothing) {
  const auto all = search("");
  for (const SearchHit& hit : all) EXPECT_EQ(hit.score, 0);
  const auto found = search("grok");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_GT(found[0].score, 0);
}

TEST(ProviderModelSearch, TheCurrentModelIsFoundByBothIdsOnly) {
  const std::optional<xstd::SharedString> anthropic = Provider(Member::Anthropic, nullptr).id();
  const std::optional<xstd::SharedString> none;
  struct Case {
    std::optional<xstd::SharedString> provider_id;
    std::optional<xstd::SharedString> model_id;
    std::optional<std::size_t> position;
  };
  const Case cases[] = {
      {anthropic, xstd::SharedString("Claude Haiku"), 3},
      {anthropic, none, std::nullopt},
      {none, xstd::SharedString("Claude Haiku"), std::nullopt},
      {anthropic, xstd::SharedString("GPT-4o"), std::nullopt},  // another provider's model
      {anthropic, xstd::SharedString("claude haiku"), std::nullopt},
  };
  for (std::size_t ix = 0; ix < std::size(cases); ++ix) {
    const Case& c = cases[ix];
    EXPECT_EQ(provider_model_position(models().size(), model_at(models()), c.provider_id, c.model_id), c.position)
        << "case " << ix;
  }
}

}  // namespace
}  // namespace ai_ui::provider_model_select
