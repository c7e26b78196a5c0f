/*
 * Holds what is fixed about each provider in one table, and the state that settings change: the
 * API base, the key and the model list. A new Provider starts from its table row and its initial
 * models; the setters then change only what its member allows, and models() decides whether to
 * show the stored list or a placeholder. For Ollama a parsed server address is kept beside the
 * base, and the code that changes one updates the other. The model list is shared and constant, so
 * it is replaced as a whole, never edited.
 */
#include "ai/provider/provider.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "ai/anthropic/models.h"
#include "ai/google_ai/models.h"
#include "ai/hugging_face/models.h"
#include "ai/open_ai/models.h"
#include "ai/stability/models.h"
#include "ai/vercel/models.h"
#include "ai/x_ai/models.h"
#include "xstd/white_space.h"

namespace ai::provider {
namespace {

using api::AiIcon;

constexpr Capabilities kKeyChat{.is_api_key_configurable = true, .stream_language = true};
constexpr Capabilities kKeyChatImage{.is_api_key_configurable = true, .stream_language = true, .image = true};
constexpr Capabilities kKeyChatModels{
    .is_api_key_configurable = true, .are_models_updatable = true, .stream_language = true};
constexpr Capabilities kBaseChatModels{
    .is_api_base_configurable = true, .are_models_updatable = true, .stream_language = true};

// The two documentation links of the instructions point at the maker's site.
constexpr std::array<Descriptor, 11> kDescriptors{{
    {Member::OpenAI, "open-ai", "OpenAI",
     "Enter your OpenAI API key to use ChatGPT models.\n"
     "[How to get OpenAI API key](https://lomira.ai/docs/open-ai).",
     "https://api.openai.com", AiIcon::OpenAi,
     {.is_api_key_configurable = true, .stream_language = true, .image = true, .speech = true}},
    {Member::HuggingFace, "hugging-face", "Hugging Face", "Enter your Hugging Face API key to use its models.",
     "https://router.huggingface.co", AiIcon::HuggingFace, kKeyChatImage},
    {Member::Stability, "stability", "Stability", "Enter your Stability API key to use Stable Diffusion models.",
     "https://api.stability.ai/v2beta/stable-image", AiIcon::Stability,
     {.is_api_key_configurable = true, .image = true}},
    {Member::OpenRouter, "open-router", "OpenRouter", "Enter your OpenRouter API key to use its models.",
     "https://openrouter.ai", AiIcon::OpenRouter, kKeyChatModels},
    {Member::Anthropic, "anthropic", "Anthropic",
     "Enter your Anthropic API key to use Claude models.\n"
     "[How to get Anthropic API key](https://lomira.ai/docs/anthropic).",
     "https://api.anthropic.com", AiIcon::Anthropic, kKeyChat},
    {Member::GoogleAI, "google-ai", "GoogleAI", "Enter your GoogleAI API key to use Gemini models.",
     "https://generativelanguage.googleapis.com", AiIcon::GoogleAi, kKeyChat},
    {Member::PublicAICo, "public-ai-co", "PublicAI.co/SwissAI",
     "Enter your PublicAI.co (SwissAI) API key to use its models.", "https://api.publicai.co", AiIcon::PublicaiCo,
     kKeyChatModels},
    {Member::XAI, "x-ai", "xAI", "Enter your xAI API key to use its models", "https://api.x.ai", AiIcon::XAi,
     kKeyChatImage},
    {Member::LMStudio, "lm-studio", "LM Studio", "Set the base URL for your custom LM Studio server.",
     "http://localhost:1234", AiIcon::LmStudio, kBaseChatModels},
    {Member::Vercel, "vercel", "Vercel", "Enter your Vercel API key to use its models.", "https://api.v0.dev",
     AiIcon::V0, kKeyChat},
    {Member::Ollama, "ollama", "Ollama", "Set the base URL for your custom Ollama server.", "http://localhost:11434",
     AiIcon::Ollama, kBaseChatModels},
}};

// descriptor() uses the member's number as an index into the table, so row i must belong to the
// member with value i: Anthropic, in row 4, must have the value 4. Checked at compile time, so a
// row added or moved out of step with the enumeration stops the build.
constexpr bool table_in_member_order() {
  for (std::size_t i = 0; i < kDescriptors.size(); ++i) {
    if (static_cast<std::size_t>(kDescriptors[i].member) != i) return false;
  }
  return true;
}
static_assert(table_in_member_order());

// Meant for text that lasts as long as the program; the callers here pass string literals or
// fields of the constant table.
xstd::SharedString shared(std::string_view text) { return xstd::SharedString::from_static(text); }

// The model's id is the member's own id, "ollama" for instance, so it does not name a model that a
// request could ask for.
api::Model placeholder(Member member, std::string_view name, std::string_view description) {
  return api::LanguageModel{
      .id = shared(descriptor(member).id),
      .name = shared(name),
      .description = shared(description),
  };
}

// The model that stands in for an updatable member's list; none for the others.
const api::Model* placeholder_model(Member member) {
  // Each placeholder is a local static, built on the first call for its member, so the returned
  // pointer stays valid afterwards. models() dereferences the result unchecked, which holds
  // because it asks only for the four members with a case here.
  switch (member) {
    case Member::OpenRouter: {
      static const api::Model model = placeholder(
          member, "Open Router Models", "Provide your OpenRouter API key in settings to retrieve models.");
      return &model;
    }
    case Member::PublicAICo: {
      static const api::Model model =
          placeholder(member, "PublicAI.co Models",
                      "Provide your PublicAI.co (SwissAI) API key in settings to retrieve its models.");
      return &model;
    }
    case Member::LMStudio: {
      static const api::Model model =
          placeholder(member, "LM Studio Models", "Run your local LM Studio to retrieve models.");
      return &model;
    }
    case Member::Ollama: {
      static const api::Model model = placeholder(member, "Ollama Models", "Run your local Ollama to retrieve models.");
      return &model;
    }
    default:
      return nullptr;
  }
}

// What a new member offers before anything was fetched; none for LM Studio
// and Ollama, whose list is absent until one is stored.
std::optional<std::vector<api::Model>> initial_models(Member member) {
  // Joins two lists into one, language models first and image models after them.
  const auto both = [](std::vector<api::Model> language, std::vector<api::Model> image) {
    language.insert(language.end(), std::make_move_iterator(image.begin()), std::make_move_iterator(image.end()));
    return language;
  };
  switch (member) {
    case Member::OpenAI:
      return both(api::catalogue_models<open_ai::LanguageModel>(), api::catalogue_models<open_ai::ImageModel>());
    case Member::HuggingFace: return hugging_face::language_models();
    case Member::Stability: return api::catalogue_models<stability::ImageModel>();
    case Member::Anthropic: return api::catalogue_models<anthropic::LanguageModel>();
    case Member::GoogleAI: return api::catalogue_models<google_ai::Model>();
    case Member::XAI:
      return both(api::catalogue_models<x_ai::LanguageModel>(), api::catalogue_models<x_ai::ImageModel>());
    case Member::Vercel: return api::catalogue_models<vercel::LanguageModel>();
    case Member::OpenRouter:
    // An empty list, not an absent one: once a key is set, models() returns this empty list until
    // a fetched one is stored.
    case Member::PublicAICo: return std::vector<api::Model>();
    case Member::LMStudio:
    case Member::Ollama: return std::nullopt;
  }
  // Reached only by a value that matches none of the cases above.
  return std::nullopt;
}

std::shared_ptr<const std::vector<api::Model>> shared_models(std::optional<std::vector<api::Model>> models) {
  // A null pointer stands for "no list yet", which models() treats differently from a list with
  // nothing in it.
  if (!models) return nullptr;
  return std::make_shared<const std::vector<api::Model>>(std::move(*models));
}

std::optional<http_client::Uri> ollama_address_or_none(Member member, std::string_view api_base) {
  if (member != Member::Ollama) return std::nullopt;
  auto address = provider::ollama_address(api_base);
  // The parse error is dropped: an unusable base just leaves the provider without an address.
  if (!address) return std::nullopt;
  return std::move(*address);
}

}  // namespace

std::span<const Descriptor> descriptors() { return kDescriptors; }

// The index is not checked against the table's size, so the member must be one of the enumerated
// values.
const Descriptor& descriptor(Member member) { return kDescriptors[static_cast<std::size_t>(member)]; }

xstd::SharedString format_provide_api_key(std::string_view name) {
  return xstd::SharedString(fmt::format("Provide your {} API key in settings to continue", name));
}

xstd::Result<http_client::Uri> ollama_address(std::string_view api_base) {
  auto uri = http_client::Uri::parse(api_base);
  if (!uri) return std::unexpected(std::move(uri).error());
  // A relative reference can parse as well, but it names no server to send to.
  if (!uri->is_absolute()) return xstd::fail("relative URL without a base");
  // Up to the end of the path: a query or fragment would end up in front of
  // every path appended to the address.
  const std::string& text = uri->text();
  const std::string_view path = uri->path();
  std::string address = text.substr(0, static_cast<std::size_t>(path.data() - text.data()) + path.size());
  if (!address.ends_with('/')) address += '/';
  return http_client::Uri::parse(address);
}

// ---- Provider -------------------------------------------------------------------

Provider::Provider(Member member, std::shared_ptr<http_client::HttpClient> http_client)
    : member_(member),
      api_base_(shared(provider::descriptor(member).default_api_base)),
      models_(shared_models(initial_models(member))),
      http_client_(std::move(http_client)),
      ollama_address_(ollama_address_or_none(member, api_base_)) {}

xstd::SharedString Provider::id() const { return shared(descriptor().id); }

xstd::SharedString Provider::name() const { return shared(descriptor().name); }

xstd::SharedString Provider::instructions() const { return shared(descriptor().instructions); }

namespace {

// Whether requests can go to `uri`: an http or https URL with a host. Any
// other absolute URL ("localhost:1234" has the scheme "localhost") parses,
// and every request to it would fail.
xstd::Result<http_client::Uri> reachable_base(xstd::Result<http_client::Uri> uri) {
  if (!uri) return uri;
  if (!uri->is_absolute()) return xstd::fail("relative URL without a base");
  std::string scheme(uri->scheme());
  // A scheme may be written in either case, so "HTTP" has to pass as well. The lambda takes an
  // unsigned char because std::tolower is undefined for negative values other than EOF.
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") return xstd::fail("the scheme is not http or https");
  if (uri->host().empty()) return xstd::fail("URL without a host");
  return uri;
}

}  // namespace

xstd::Result<void> Provider::validate_api_base(xstd::SharedString candidate) {
  auto uri = reachable_base(http_client::Uri::parse(candidate));
  if (!uri) return std::unexpected(std::move(uri).error().context("API base should be a valid URL"));
  // For Ollama this call also stores the accepted base, together with its address. For the other
  // members it only checks, and the base changes through set_api_base_.
  if (member_ == Member::Ollama) {
    auto address = provider::ollama_address(candidate);
    // Returns before either field is assigned, so a refused candidate leaves the old base and
    // address in place.
    if (!address) return std::unexpected(std::move(address).error());
    ollama_address_ = std::move(*address);
    api_base_ = std::move(candidate);
  }
  return {};
}

// Takes the base without checking it. An Ollama base that can't be parsed is still stored, but the
// address becomes empty, so the old server is not kept by mistake.
Provider& Provider::set_api_base_(xstd::SharedString api_base) {
  api_base_ = std::move(api_base);
  ollama_address_ = ollama_address_or_none(member_, api_base_);
  return *this;
}

Provider& Provider::reset_api_base_() {
  // These are the two members whose base is marked configurable in the table; for the others the
  // call does nothing. Going through set_api_base_ renews the Ollama address along with the base.
  if (member_ == Member::LMStudio || member_ == Member::Ollama) set_api_base_(shared(descriptor().default_api_base));
  return *this;
}

xstd::Result<void> Provider::validate_api_key(const xstd::SharedString& candidate) const {
  // A blank key would be stored and then refused by every request.
  if (xstd::trim_white_space(candidate).empty()) return xstd::fail("Please enter an API key");
  return {};
}

Provider& Provider::set_api_key_(std::optional<xstd::SharedString> api_key) {
  // Ollama never holds a key, so a value given for it is ignored. For the other members an empty
  // optional removes the key.
  if (member_ != Member::Ollama) api_key_ = std::move(api_key);
  return *this;
}

std::vector<api::Model> Provider::models() const {
  switch (member_) {
    case Member::OpenRouter:
    case Member::PublicAICo:
      // A key of nothing but white space counts as none. The stored list is hidden, not deleted,
      // so it shows again as soon as a key is set.
      if (!api_key_ || xstd::trim_white_space(*api_key_).empty()) return {*placeholder_model(member_)};
      break;
    case Member::LMStudio:
    case Member::Ollama:
      // Tests for a missing list, not an empty one: a server that reported no models gives an
      // empty result, and the placeholder shows only until the first list is stored.
      if (!models_) return {*placeholder_model(member_)};
      break;
    default:
      break;
  }
  // The caller gets a copy, so changing it does not affect the stored list.
  return models_ ? *models_ : std::vector<api::Model>();
}

Provider& Provider::set_models_(std::vector<api::Model> models) {
  switch (member_) {
    case Member::Ollama:
      // Its server says nothing about modalities: take every model as text only.
      for (api::Model& model : models) {
        // The model is a variant, and the same two fields are set whichever kind it holds. This
        // has to happen before the list is moved into its constant shared form below.
        std::visit(
            [](auto& kind) {
              kind.input_modalities = {api::Modality::Text};
              kind.output_modalities = {api::Modality::Text};
            },
            model);
      }
      [[fallthrough]];
    case Member::OpenRouter:
    case Member::PublicAICo:
    case Member::LMStudio:
      // A new list object takes the place of the old one, so another holder of the old pointer
      // goes on seeing the models it had.
      models_ = std::make_shared<const std::vector<api::Model>>(std::move(models));
      break;
    default:
      // The remaining members keep the catalogue they were built with, and the given models are
      // discarded.
      break;
  }
  return *this;
}

// ---- ProviderModel ----------------------------------------------------------------

void sort_by_priority(std::vector<ProviderModel>& models) {
  // The highest priority comes first, and models of equal priority keep their order: priorities 5,
  // 9, 5 become 9, 5, 5, with the two fives in the order they came.
  std::stable_sort(models.begin(), models.end(),
                   [](const ProviderModel& a, const ProviderModel& b) { return a.priority() > b.priority(); });
}

}  // namespace ai::provider
