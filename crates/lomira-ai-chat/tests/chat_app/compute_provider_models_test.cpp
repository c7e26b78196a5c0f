/*
 * Checks compute_provider_models, which turns a list of providers into one flat list of models,
 * each marked as offered or not. Each test of it starts from fresh_providers(), changes a key,
 * base or model list through provider(), computes, and picks out one provider's entries with of().
 * A model is offered when its provider has the key it needs and the entry is not a placeholder.
 * The result keeps its own record of each provider, so it stays valid after the input has changed
 * or gone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lomira_ai_chat/chat_app/compute_provider_models.h"

namespace lomira_ai_chat::chat_app {
namespace {

using ai::provider::Member;
using ai::provider::Provider;
using ai::provider::ProviderModel;

// Every provider as start-up makes it: no keys, no fetched lists.
std::vector<Provider> fresh_providers() {
  std::vector<Provider> providers;
  // The result follows the order of its input, so this order is the one that the first test
  // expects back.
  for (const Member member : {Member::OpenAI, Member::HuggingFace, Member::Stability, Member::OpenRouter,
                              Member::Anthropic, Member::GoogleAI, Member::PublicAICo, Member::XAI, Member::Vercel,
                              Member::LMStudio, Member::Ollama}) {
    providers.emplace_back(member, nullptr);
  }
  return providers;
}

// Dereferences the search result unchecked, so the member must be in the list. The reference
// points into the vector and ends with its elements.
Provider& provider(std::vector<Provider>& providers, Member member) {
  return *std::ranges::find_if(providers, [&](const Provider& p) { return p.member() == member; });
}

// Returns pointers into models, in list order, so that list must outlive them. Being pointers,
// they also let a test compare the identity of provider records.
std::vector<const ProviderModel*> of(const std::vector<ProviderModel>& models, Member member) {
  std::vector<const ProviderModel*> found;
  for (const auto& entry : models) {
    if (entry.provider().member() == member) found.push_back(&entry);
  }
  return found;
}

// The name is the same for all, since the tests look only at the id and the flag.
ai::api::Model language_model(std::string id, bool enabled) {
  return ai::api::LanguageModel{.id = xstd::SharedString(std::move(id)), .name = xstd::SharedString("M"),
                                .is_enabled = enabled};
}

TEST(ComputeProviderModels, WithoutKeysNothingCanBeChosenAndEachSaysWhy) {
  const auto models = compute_provider_models(fresh_providers());
  // Fatal, because front() on an empty list is undefined.
  ASSERT_FALSE(models.empty());
  Member previous = models.front().provider().member();
  std::vector<Member> order{previous};
  for (const auto& entry : models) {
    EXPECT_FALSE(entry.model().is_enabled()) << entry.provider().name().view() << " " << entry.model().id().view();
    EXPECT_EQ(entry.priority(), 0);
    // Adds a member whenever the provider changes from one entry to the next. OpenAI, OpenAI,
    // HuggingFace gives two members, but OpenAI, HuggingFace, OpenAI would give three and fail
    // below, so this also proves that a provider's models stay together.
    if (entry.provider().member() != previous) order.push_back(previous = entry.provider().member());
    const std::string description(entry.model().description().value_or(xstd::SharedString("")).view());
    // Only providers that take a key give this reason. LM Studio has a text of its own, checked at
    // the end.
    if (entry.provider().is_api_key_configurable()) {
      EXPECT_EQ(description, "Provide your " + std::string(entry.provider().name().view()) +
                                 " API key in settings to continue");
    }
  }
  EXPECT_THAT(order, ::testing::ElementsAre(Member::OpenAI, Member::HuggingFace, Member::Stability,
                                            Member::OpenRouter, Member::Anthropic, Member::GoogleAI,
                                            Member::PublicAICo, Member::XAI, Member::Vercel, Member::LMStudio,
                                            Member::Ollama))
      << "provider order, each provider once";
  const auto lm_studio = of(models, Member::LMStudio);
  // With no list fetched, LM Studio still has one entry, a placeholder whose description tells the
  // user what to do.
  ASSERT_THAT(lm_studio, ::testing::SizeIs(1));
  EXPECT_EQ(lm_studio[0]->model().id(), "lm-studio");
  EXPECT_EQ(lm_studio[0]->model().description(), xstd::SharedString("Run your local LM Studio to retrieve models."));
}

TEST(ComputeProviderModels, AKeyEnablesItsProvidersModelsAndABlankKeyIsNoKey) {
  auto providers = fresh_providers();
  provider(providers, Member::OpenAI).set_api_key_(xstd::SharedString("sk-test"));
  // Two spaces, so a check for an empty string alone would wrongly count this as a key.
  provider(providers, Member::PublicAICo).set_api_key_(xstd::SharedString("  "));
  const auto models = compute_provider_models(providers);

  const auto open_ai = of(models, Member::OpenAI);
  ASSERT_FALSE(open_ai.empty());
  for (const auto* entry : open_ai) EXPECT_TRUE(entry->model().is_enabled()) << entry->model().id().view();
  // A key given to one provider must not enable the models of another.
  for (const auto* entry : of(models, Member::Anthropic)) EXPECT_FALSE(entry->model().is_enabled());

  const auto publicai = of(models, Member::PublicAICo);
  ASSERT_THAT(publicai, ::testing::SizeIs(1));
  EXPECT_EQ(publicai[0]->model().id(), "public-ai-co");
  EXPECT_FALSE(publicai[0]->model().is_enabled()) << "its placeholder is never offered";
}

TEST(ComputeProviderModels, PlaceholdersAreKnownByProviderAndId) {
  auto providers = fresh_providers();
  // A fetched list whose model happens to be called like another's placeholder.
  provider(providers, Member::LMStudio).set_models_({language_model("ollama", false), language_model("qwen", false)});
  const auto models = compute_provider_models(providers);

  const auto lm_studio = of(models, Member::LMStudio);
  ASSERT_THAT(lm_studio, ::testing::SizeIs(2));
  EXPECT_TRUE(lm_studio[0]->model().is_enabled()) << "a real model named \"ollama\" is LM Studio's to offer";
  EXPECT_TRUE(lm_studio[1]->model().is_enabled()) << "the model's own flag plays no part";

  const auto ollama = of(models, Member::Ollama);
  ASSERT_THAT(ollama, ::testing::SizeIs(1));
  EXPECT_EQ(ollama[0]->model().id(), "ollama");
  EXPECT_FALSE(ollama[0]->model().is_enabled()) << "its own placeholder, though Ollama needs no key";

  // A list that was fetched and is empty differs from one never fetched: the first gives no
  // entries, the second gives the placeholder.
  provider(providers, Member::LMStudio).set_models_({});
  EXPECT_THAT(of(compute_provider_models(providers), Member::LMStudio), ::testing::SizeIs(0))
      << "an empty list leaves no entries";
}

TEST(ComputeProviderModels, TheModelsOfAProviderShareOneRecordOfItAsItWas) {
  auto providers = fresh_providers();
  provider(providers, Member::OpenAI).set_api_key_(xstd::SharedString("sk-first"));
  provider(providers, Member::LMStudio).set_api_base_(xstd::SharedString("http://studio.local:1234"));
  // Copies taken before the computation, to compare with the records in the result once the
  // originals have changed.
  const Provider open_ai_then = provider(providers, Member::OpenAI);
  const Provider lm_studio_then = provider(providers, Member::LMStudio);
  const auto models = compute_provider_models(providers);
  // The list outlives what it was computed from, and later changes.
  provider(providers, Member::OpenAI).set_api_key_(xstd::SharedString("sk-second"));
  // Destroys the providers, so a result that merely referred to them would now be reading freed
  // objects.
  providers.clear();

  const auto open_ai = of(models, Member::OpenAI);
  // At least two entries are needed, or the comparison of addresses below would prove nothing.
  ASSERT_THAT(open_ai, ::testing::SizeIs(::testing::Gt(1u)));
  for (const auto* entry : open_ai) {
    // Compares addresses, not contents: a separate equal copy for each model would fail.
    EXPECT_EQ(&entry->provider(), &open_ai[0]->provider()) << entry->model().id().view();
  }
  EXPECT_TRUE(open_ai[0]->provider().is_same_state(open_ai_then)) << "key, base, list and client as they were";
  EXPECT_EQ(open_ai[0]->provider().api_key(), xstd::SharedString("sk-first"));

  const auto lm_studio = of(models, Member::LMStudio);
  ASSERT_THAT(lm_studio, ::testing::SizeIs(1));
  // Sharing stops at the provider: another one has a record of its own.
  EXPECT_NE(&lm_studio[0]->provider(), &open_ai[0]->provider());
  EXPECT_TRUE(lm_studio[0]->provider().is_same_state(lm_studio_then));
  EXPECT_EQ(lm_studio[0]->provider().api_base(), "http://studio.local:1234");
}

// The lookup needs the right pair. "ollama" is a placeholder under Ollama but not under OpenAI,
// and the id is compared with its case, so "Ollama" is an ordinary model name.
TEST(ComputeProviderModels, ThePlaceholderTable) {
  EXPECT_TRUE(is_placeholder_model(Member::Ollama, "ollama"));
  EXPECT_TRUE(is_placeholder_model(Member::OpenRouter, "open-router"));
  EXPECT_TRUE(is_placeholder_model(Member::LMStudio, "lm-studio"));
  EXPECT_TRUE(is_placeholder_model(Member::PublicAICo, "public-ai-co"));
  EXPECT_FALSE(is_placeholder_model(Member::OpenAI, "ollama"));
  EXPECT_FALSE(is_placeholder_model(Member::Ollama, "Ollama"));
}

}  // namespace
}  // namespace lomira_ai_chat::chat_app
