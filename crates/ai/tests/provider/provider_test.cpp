/*
 * Covers the provider value itself, without an application: the descriptor table, the model lists,
 * the setters, validation and the requests. Tests build a provider from a member, change it
 * through chained setters and compare what it then reports, mostly in tables with a label per row.
 * State decides the result: the key and the stored list together choose between a placeholder, a
 * fetched list and a fixed catalogue. One test uses a real client against a local server, to prove
 * that some calls send nothing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/anthropic/models.h"
#include "ai/api/catalogue.h"
#include "ai/api/content.h"
#include "ai/provider/provider.h"
#include "http_client/noop_http_client.h"
#include "http_client/testing/test_server.h"
#include "stream_http_client/testing/harness.h"

namespace ai::provider {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using xstd::SharedString;

// For tests that only look at state. Each call gives a new client, so two providers made this way
// don't share one.
std::shared_ptr<http_client::HttpClient> no_client() { return std::make_shared<http_client::NoopHttpClient>(); }

Provider make(Member member) { return Provider(member, no_client()); }

std::vector<std::string> ids(const std::vector<api::Model>& models) {
  std::vector<std::string> ids;
  for (const api::Model& model : models) ids.push_back(model.id().to_string());
  return ids;
}

// Stands in for a list that came from a provider. The id doubles as the name and the modalities
// stay unset, which the test of stored modalities below relies on.
std::vector<api::Model> fetched(std::initializer_list<std::string_view> ids) {
  std::vector<api::Model> models;
  for (const std::string_view id : ids) {
    models.push_back(api::LanguageModel{.id = SharedString(id), .name = SharedString(id)});
  }
  return models;
}

// The last word of a row says whether the default base ends in a slash. None does, so paths can be
// added to them in one way.
TEST(Descriptors, OneRowPerMemberInMemberOrder) {
  std::vector<std::string> rows;
  for (const Descriptor& d : descriptors()) {
    rows.push_back(
        fmt::format("{} {} {} {}", d.id, d.name, api::display_name(d.icon), d.default_api_base.ends_with('/')));
  }
  EXPECT_THAT(rows, ElementsAre("open-ai OpenAI open-ai false", "hugging-face Hugging Face HuggingFace false",
                                "stability Stability Stability false", "open-router OpenRouter OpenRouter false",
                                "anthropic Anthropic Anthropic false", "google-ai GoogleAI google-ai false",
                                "public-ai-co PublicAI.co/SwissAI publicai-co false", "x-ai xAI x-ai false",
                                "lm-studio LM Studio lm-studio false", "vercel Vercel V0 false",
                                "ollama Ollama Ollama false"));
  // The two local servers are told apart by their ports; other tests in this file and the entity
  // tests repeat these defaults as literals.
  EXPECT_EQ(descriptor(Member::LMStudio).default_api_base, "http://localhost:1234");
  EXPECT_EQ(descriptor(Member::Ollama).default_api_base, "http://localhost:11434");
  EXPECT_TRUE(descriptor(Member::Stability).default_api_base.ends_with("/v2beta/stable-image"));
  EXPECT_TRUE(descriptor(Member::OpenAI).instructions.starts_with(
      "Enter your OpenAI API key to use ChatGPT models.\n[How to get OpenAI API key]("));
  EXPECT_TRUE(descriptor(Member::OpenAI).instructions.ends_with("/docs/open-ai)."));
  EXPECT_EQ(descriptor(Member::XAI).instructions, "Enter your xAI API key to use its models");
}

// Each name is followed by six digits in the order given below. "LM Studio 011100" reads: no key
// to configure, a base to configure, an updatable list, chat, no images, no speech.
TEST(Descriptors, CapabilitiesTable) {
  // key, base, models updatable, chat, image, speech
  const std::vector<std::string> expected = {
      "OpenAI 100111",    "Hugging Face 100110", "Stability 100010", "OpenRouter 101100",
      "Anthropic 100100", "GoogleAI 100100",     "PublicAI.co/SwissAI 101100", "xAI 100110",
      "LM Studio 011100", "Vercel 100100",       "Ollama 011100",
  };
  std::vector<std::string> rows;
  for (const Descriptor& d : descriptors()) {
    const Capabilities& c = d.capabilities;
    // `{:d}` prints a bool as 0 or 1 instead of "true" or "false".
    rows.push_back(fmt::format("{} {:d}{:d}{:d}{:d}{:d}{:d}", d.name, c.is_api_key_configurable,
                               c.is_api_base_configurable, c.are_models_updatable, c.stream_language, c.image,
                               c.speech));
  }
  EXPECT_EQ(rows, expected);
}

// Three rules meet here. OpenRouter and PublicAI show a stored list only with a key that isn't
// blank, and the placeholder otherwise. LM Studio and Ollama need no key and show the placeholder
// until a list is stored, even an empty one. The members with a fixed catalogue ignore stored
// lists.
TEST(Provider, ModelsByMemberAndState) {
  // A placeholder is a single model that has the provider's own id.
  const auto placeholder = [](std::string_view id) { return std::vector<std::string>{std::string(id)}; };
  struct Case {
    std::string_view label;
    // Held by value: the setters work on a temporary, and the row needs a copy that outlives it.
    Provider provider;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"OpenRouter without a key", make(Member::OpenRouter), placeholder("open-router")},
      {"OpenRouter with a blank key", make(Member::OpenRouter).set_api_key_(SharedString("   ")),
       placeholder("open-router")},
      {"OpenRouter with a key and no list", make(Member::OpenRouter).set_api_key_(SharedString("k")), {}},
      {"OpenRouter with a key and a list",
       make(Member::OpenRouter).set_api_key_(SharedString("k")).set_models_(fetched({"a/b"})), {"a/b"}},
      {"OpenRouter with a list and no key", make(Member::OpenRouter).set_models_(fetched({"a/b"})),
       placeholder("open-router")},
      {"PublicAI with a blank key", make(Member::PublicAICo).set_api_key_(SharedString(" \t\n")),
       placeholder("public-ai-co")},
      {"LM Studio before a list", make(Member::LMStudio), placeholder("lm-studio")},
      {"LM Studio after an empty list", make(Member::LMStudio).set_models_({}), {}},
      {"Ollama before a list", make(Member::Ollama), placeholder("ollama")},
      {"Ollama after a list", make(Member::Ollama).set_models_(fetched({"llama3"})), {"llama3"}},
      {"Anthropic ignores a list", make(Member::Anthropic).set_models_(fetched({"x"})),
       ids(api::catalogue_models<anthropic::LanguageModel>())},
      {"Stability ignores an empty list", make(Member::Stability).set_models_({}), {"ultra", "core", "sd3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(c.provider.models()), c.ids) << c.label;

  // Sizes of the fixed catalogues. Adding or removing a model there means changing the number
  // here.
  EXPECT_EQ(make(Member::OpenAI).models().size(), 23u);
  EXPECT_EQ(make(Member::XAI).models().size(), 8u);
  EXPECT_EQ(make(Member::HuggingFace).models().size(), 13u);
  EXPECT_EQ(make(Member::GoogleAI).models().size(), 8u);
  EXPECT_EQ(make(Member::Vercel).models().size(), 2u);
}

// Compares whole models and not just the texts, so a field that isn't named here, such as a
// modality, must have its default value in the placeholder.
TEST(Provider, PlaceholdersCarryTheirTextsAndNoFlags) {
  struct Case {
    Member member;
    std::string_view name;
    std::string_view description;
  };
  const Case cases[] = {
      {Member::OpenRouter, "Open Router Models", "Provide your OpenRouter API key in settings to retrieve models."},
      {Member::PublicAICo, "PublicAI.co Models",
       "Provide your PublicAI.co (SwissAI) API key in settings to retrieve its models."},
      {Member::LMStudio, "LM Studio Models", "Run your local LM Studio to retrieve models."},
      {Member::Ollama, "Ollama Models", "Run your local Ollama to retrieve models."},
  };
  for (const Case& c : cases) {
    const auto models = make(c.member).models();
    ASSERT_EQ(models.size(), 1u) << c.name;
    // Points into `models`, which is why the list is kept in a variable of its own. It is null for
    // a model of another kind.
    const api::LanguageModel* model = models[0].as_language_model();
    ASSERT_NE(model, nullptr) << c.name;
    EXPECT_EQ(*model, (api::LanguageModel{.id = SharedString(descriptor(c.member).id),
                                          .name = SharedString(c.name),
                                          .description = SharedString(c.description)}));
  }
}

// Whatever modalities come in, Ollama keeps text for both directions: "llava" loses its image
// input, and even a model stored as an image model comes out with text.
TEST(Provider, OllamaStoresItsModelsAsTextOnly) {
  std::vector<api::Model> models = fetched({"llama3", "llava"});
  models.push_back(api::ImageModel{.id = "img", .name = "img", .output_modalities = {api::Modality::Image}});
  models[1] = api::LanguageModel{.id = "llava", .name = "llava",
                                 .input_modalities = {api::Modality::Image, api::Modality::Text}};
  const Provider ollama = make(Member::Ollama).set_models_(std::move(models));
  for (const api::Model& model : ollama.models()) {
    EXPECT_THAT(model.input_modalities(), ElementsAre(api::Modality::Text)) << model.id().view();
    EXPECT_THAT(model.output_modalities(), ElementsAre(api::Modality::Text)) << model.id().view();
  }
  // The other updatable members store what they get.
  const Provider lm_studio = make(Member::LMStudio).set_models_(fetched({"qwen"}));
  // The fetched model had no modalities and still has none, so LM Studio doesn't fill in text the
  // way Ollama does.
  EXPECT_THAT(lm_studio.models()[0].input_modalities(), IsEmpty());
}

// Whether a key can be configured and whether it is stored are separate questions. LM Studio
// stores one although its settings offer none, while Ollama drops it. Clearing the key is fine for
// each of them, with or without a stored one.
TEST(Provider, KeySetters) {
  struct Case {
    Member member;
    std::optional<std::string_view> key;
  };
  const Case cases[] = {
      {Member::OpenAI, "sk-1"},
      {Member::LMStudio, "sk-1"},  // stored although not configurable
      {Member::Ollama, std::nullopt},
  };
  for (const Case& c : cases) {
    Provider provider = make(c.member);
    provider.set_api_key_(SharedString("sk-1"));
    EXPECT_EQ(provider.api_key(), c.key) << descriptor(c.member).name;
    provider.set_api_key_(std::nullopt);
    EXPECT_EQ(provider.api_key(), std::nullopt) << descriptor(c.member).name;
  }
}

// The setter takes a base for any of the three members, but the reset acts only where the base is
// configurable: OpenAI keeps its proxy, while LM Studio and Ollama go back to their defaults.
TEST(Provider, BaseSettersAndTheOllamaAddress) {
  Provider open_ai = make(Member::OpenAI);
  open_ai.set_api_base_(SharedString("https://proxy.example"));
  EXPECT_EQ(open_ai.reset_api_base_().api_base(), "https://proxy.example");
  // Only Ollama carries a parsed address; for others it stays empty whatever the base is.
  EXPECT_EQ(open_ai.ollama_address(), std::nullopt);

  Provider lm_studio = make(Member::LMStudio).set_api_base_(SharedString("http://10.0.0.2:9999"));
  EXPECT_EQ(lm_studio.reset_api_base_().api_base(), "http://localhost:1234");

  Provider ollama = make(Member::Ollama);
  ASSERT_TRUE(ollama.ollama_address());
  EXPECT_EQ(ollama.ollama_address()->text(), "http://localhost:11434/");
  // The address follows the base at once and keeps its path, with a slash added at the end.
  ollama.set_api_base_(SharedString("http://127.0.0.1:8080/ollama"));
  EXPECT_EQ(ollama.api_base(), "http://127.0.0.1:8080/ollama");
  EXPECT_EQ(ollama.ollama_address()->text(), "http://127.0.0.1:8080/ollama/");
  // The setter doesn't refuse a bad base, as validation would. The address becomes empty, and code
  // that uses it has to allow for that.
  ollama.set_api_base_(SharedString("not a url"));
  EXPECT_EQ(ollama.ollama_address(), std::nullopt);
  // The reset recovers both parts, even from a base that had no address.
  ollama.reset_api_base_();
  EXPECT_EQ(ollama.api_base(), "http://localhost:11434");
  EXPECT_EQ(ollama.ollama_address()->text(), "http://localhost:11434/");
}

TEST(Provider, OllamaAddressTable) {
  struct Case {
    std::string_view base;
    std::optional<std::string_view> address;
  };
  const Case cases[] = {
      {"http://localhost:11434", "http://localhost:11434/"},
      {"http://localhost:11434/", "http://localhost:11434/"},
      {"https://gpu.example/ollama/v1", "https://gpu.example/ollama/v1/"},
      {"http://h:1/x?key=1#top", "http://h:1/x/"},
      {"/relative", std::nullopt},
      {"not a url", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto address = ollama_address(c.base);
    // The views point into `address`, which lives until the end of the loop body, so the
    // comparison is done before they go stale.
    EXPECT_EQ(address ? std::optional<std::string_view>(address->text()) : std::nullopt, c.address) << c.base;
  }
}

// Runs the same checks on a member with a fixed base and on the two with a configurable one, as
// the rules for a valid base don't depend on that.
TEST(Provider, ValidationOfBasesAndKeys) {
  for (const Member member : {Member::OpenAI, Member::LMStudio, Member::Ollama}) {
    Provider provider = make(member);
    // No scheme, a scheme that is a host name ("localhost:1234"), no "://",
    // a scheme requests cannot use, no host.
    for (const std::string_view bad :
         {"not a url", "/v1", "", "localhost:1234", "http//h", "ftp://h", "http:///v1"}) {
      const auto result = provider.validate_api_base(SharedString(bad));
      ASSERT_FALSE(result) << bad;
      EXPECT_EQ(result.error().message(), "API base should be a valid URL") << bad;
      // The readable message sits on top of at least one cause, so the reason for the refusal
      // isn't lost.
      EXPECT_GE(result.error().chain().size(), 2u) << bad;
    }
    // After a row of refusals the base is still the default, for Ollama too, which takes over only
    // what passes.
    EXPECT_EQ(provider.api_base(), descriptor(member).default_api_base);
    for (const std::string_view good : {"http://127.0.0.1:9", "HTTPS://api.example.com/v1"}) {
      // Validates a copy, because success changes an Ollama provider and the next round should
      // start from the default again. The second base shows that the scheme may be in capitals.
      EXPECT_TRUE(Provider(provider).validate_api_base(SharedString(good))) << good;
    }
    // White space alone counts as no key. Anything else passes, since the form of a key isn't
    // checked.
    for (const std::string_view blank : {"", " \t\n"}) {
      const auto refused = provider.validate_api_key(SharedString(blank));
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error().message(), "Please enter an API key");
    }
    EXPECT_TRUE(provider.validate_api_key(SharedString("anything")));
  }

  // Ollama takes a valid candidate as its base (on the copy being validated).
  Provider ollama = make(Member::Ollama);
  ASSERT_TRUE(ollama.validate_api_base(SharedString("http://127.0.0.1:9")));
  EXPECT_EQ(ollama.api_base(), "http://127.0.0.1:9");
  EXPECT_EQ(ollama.ollama_address()->text(), "http://127.0.0.1:9/");
  // The counterpart: LM Studio accepts the same base as valid but leaves its own unchanged, so the
  // caller has to set it.
  Provider lm_studio = make(Member::LMStudio);
  ASSERT_TRUE(lm_studio.validate_api_base(SharedString("http://127.0.0.1:9")));
  EXPECT_EQ(lm_studio.api_base(), "http://localhost:1234");
}

// The message uses the provider's name and not its id. It is also a different text from the
// description of the placeholder model, which writes the name in another way.
TEST(Provider, TextsAndKeyMessage) {
  const Provider publicai = make(Member::PublicAICo);
  EXPECT_EQ(publicai.id(), "public-ai-co");
  EXPECT_EQ(publicai.name(), "PublicAI.co/SwissAI");
  EXPECT_EQ(publicai.icon(), api::AiIcon::PublicaiCo);
  EXPECT_EQ(format_provide_api_key(publicai.name()),
            "Provide your PublicAI.co/SwissAI API key in settings to continue");
  EXPECT_TRUE(make(Member::Ollama).is_api_base_configurable());
  EXPECT_FALSE(make(Member::Ollama).is_api_key_configurable());
  EXPECT_TRUE(make(Member::OpenRouter).are_models_updatable());
}

// Copies are cheap in their texts and separate in their state: changing the original's key and
// list must not show in a copy made before.
TEST(Provider, ACopySharesTextsAndClientAndOwnsItsState) {
  Provider original = make(Member::OpenRouter).set_api_key_(SharedString(std::string("secret-key")));
  const Provider copy = original;
  EXPECT_EQ(copy.http_client(), original.http_client());
  // Compares addresses and not characters; two separate buffers would fail here even with equal
  // contents.
  EXPECT_EQ(copy.api_key()->data(), original.api_key()->data());  // one shared text
  original.set_api_key_(std::nullopt).set_models_(fetched({"x"}));
  EXPECT_EQ(copy.api_key(), "secret-key");
  // The copy has a key but no list, so it shows nothing at all; the placeholder would appear only
  // without a key.
  EXPECT_THAT(copy.models(), IsEmpty());
}

// Uses a client that really can send and points each provider at the local server, so a request
// made by mistake would be counted there. With a client that sends nothing the test would prove
// little.
TEST(Provider, UnsupportedKindsAndCatalogueListsNeverReachTheNetwork) {
  http_client::testing::TestServer server;
  stream_http_client::testing::Harness harness;
  auto client = std::make_shared<stream_http_client::StreamHttpClient>(
      stream_http_client::StreamHttpClient::new_from_timeout(std::chrono::seconds(5)));
  // Base and key are both set, so that a refusal can't be put down to a missing key.
  const auto aimed = [&](Member member) {
    return Provider(member, client).set_api_base_(SharedString(server.url(""))).set_api_key_(SharedString("k"));
  };
  // Turns success into a text of its own, so a call that should have failed shows up as a plain
  // mismatch in the table.
  const auto failure = [](const auto& result) { return result ? std::string("no failure") : result.error().message(); };
  const auto chat = [&](Member member) {
    // The provider is a temporary that lives until the end of the full expression, and so for as
    // long as the request runs.
    return failure(harness.run(aimed(member).request_stream_language({.model_id = "m"})));
  };
  const auto image = [&](Member member) {
    return failure(
        harness.run(aimed(member).request_image({.model_id = "m", .content = api::Content(SharedString("a cat"))})));
  };
  const auto speech = [&](Member member) {
    return failure(harness.run(aimed(member).request_audio({.model_id = "m", .input = "hello"})));
  };
  struct Case {
    std::string_view label;
    std::string failure;
    std::string_view expected;
  };
  // The requests are made while this table is being built; the loop after it only compares the
  // texts.
  const Case cases[] = {
      {"Anthropic image", image(Member::Anthropic), "Anthropic does not support image request"},
      {"Vercel image", image(Member::Vercel), "Vercel does not support image request"},
      {"Ollama image", image(Member::Ollama), "Ollama does not support image request"},
      {"Stability chat", chat(Member::Stability), "Stability does not support stream language request"},
      {"Anthropic speech", speech(Member::Anthropic), "Anthropic does not support speech request"},
      {"xAI speech", speech(Member::XAI), "xAI does not support speech request"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.failure, c.expected) << c.label;

  // Anthropic's list isn't updatable, so asking for it succeeds with the fixed catalogue instead
  // of failing like the unsupported kinds.
  const auto models = harness.run(aimed(Member::Anthropic).request_models());
  ASSERT_TRUE(models) << models.error().message();
  EXPECT_EQ(ids(*models), ids(api::catalogue_models<anthropic::LanguageModel>()));
  // Checked last, so it speaks for the refused requests and the model list together.
  EXPECT_EQ(server.request_count(), 0u);
}

// Higher priorities come first and equal ones keep their order: "b" and "d" have 5, "a" and "c"
// have 1, and "e" has 0, which gives b, d, a, c, e.
TEST(ProviderModel, SortingByPriorityIsStable) {
  std::vector<ProviderModel> models;
  const std::pair<std::string_view, std::int64_t> rows[] = {{"a", 1}, {"b", 5}, {"c", 1}, {"d", 5}, {"e", 0}};
  for (const auto& [id, priority] : rows) {
    models.push_back(ProviderModel(make(Member::Ollama), fetched({id})[0]).set_priority(priority));
  }
  EXPECT_EQ(models[0].priority(), 1);
  sort_by_priority(models);
  std::vector<std::string> order;
  for (const ProviderModel& model : models) order.push_back(model.model().id().to_string());
  EXPECT_THAT(order, ElementsAre("b", "d", "a", "c", "e"));
  // A model that was never given a priority has 0, and so sorts behind those with a positive one.
  EXPECT_EQ(ProviderModel(make(Member::Vercel), fetched({"v"})[0]).priority(), 0);
}

}  // namespace
}  // namespace ai::provider
