#pragma once

// The provider-neutral model records: what a model is called, what it takes
// and gives, and which optional request settings it understands.
//
// A Model is either a LanguageModel (chat) or an ImageModel (image
// generation). The built-in catalogues (catalogue.h) and the fetched model
// lists build them; the application then only flips `is_enabled` as it
// computes which models can be chosen. The thread settings remember a model
// by its `id`, and the request converters parse that id back.
//
// All three are plain values: copies share their texts and copy the two
// modality lists. "{:?}" writes the debug form used in log lines.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "ai/api/ai_icon.h"
#include "ai/api/debug_form.h"
#include "xstd/shared_string.h"

namespace ai::api {

// What a model accepts or produces. The numbers are stored: never reorder.
enum class Modality : std::uint8_t { Text = 0, Image = 1 };

// The icon the model picker draws for a modality.
constexpr AiIcon icon(Modality modality) { return modality == Modality::Text ? AiIcon::Text : AiIcon::Image; }

struct LanguageModel {
  xstd::SharedString id;
  xstd::SharedString name;
  std::optional<xstd::SharedString> description = {};
  // The context window in tokens; 0 when unknown.
  std::uint64_t max_token_count = 0;
  // The most tokens one reply may have; 0 when unknown.
  std::uint64_t max_output_token_count = 0;
  std::vector<Modality> input_modalities = {};
  std::vector<Modality> output_modalities = {};
  bool is_reasoning_supported = false;
  bool is_web_search_supported = false;
  bool is_top_k_supported = false;
  // Whether the model can be chosen now; the application decides.
  bool is_enabled = false;

  [[nodiscard]] LanguageModel set_reasoning_supported(bool supported) && {
    is_reasoning_supported = supported;
    return std::move(*this);
  }
  [[nodiscard]] LanguageModel set_enabled(bool enabled) && {
    is_enabled = enabled;
    return std::move(*this);
  }
  [[nodiscard]] LanguageModel set_input_modalities(std::vector<Modality> modalities) && {
    input_modalities = std::move(modalities);
    return std::move(*this);
  }
  [[nodiscard]] LanguageModel set_output_modalities(std::vector<Modality> modalities) && {
    output_modalities = std::move(modalities);
    return std::move(*this);
  }

  friend bool operator==(const LanguageModel&, const LanguageModel&) = default;
};

struct ImageModel {
  xstd::SharedString id;
  xstd::SharedString name;
  std::optional<xstd::SharedString> description = {};
  bool is_enabled = false;
  std::vector<Modality> input_modalities = {};
  std::vector<Modality> output_modalities = {};

  friend bool operator==(const ImageModel&, const ImageModel&) = default;
};

// A model of either kind; every accessor answers for both.
class Model : public std::variant<LanguageModel, ImageModel> {
 public:
  using variant::variant;
  // Out of line, defined once in the library rather than in every includer:
  // copying and freeing a list of thousands of models runs the library's
  // optimised code whatever the caller was compiled with.
  Model() = default;
  Model(const Model& other);
  Model(Model&& other) noexcept;
  Model& operator=(const Model& other);
  Model& operator=(Model&& other) noexcept;
  ~Model();

  const xstd::SharedString& id() const;
  const xstd::SharedString& name() const;
  const std::optional<xstd::SharedString>& description() const;
  const std::vector<Modality>& input_modalities() const;
  const std::vector<Modality>& output_modalities() const;
  bool is_enabled() const;
  void set_enabled_(bool enabled);

  // The language model's own flags; an image model supports none of them.
  bool is_reasoning_supported() const;
  bool is_web_search_supported() const;
  bool is_top_k_supported() const;

  // The language record; none for an image model.
  const LanguageModel* as_language_model() const { return std::get_if<LanguageModel>(this); }
};

}  // namespace ai::api

template <>
struct fmt::formatter<ai::api::Modality> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(ai::api::Modality modality, fmt::format_context& ctx) const;
};

// "{:?}": "LanguageModel { id: \"gpt-4o\", name: \"GPT-4o\", description: None, … }".
template <>
struct fmt::formatter<ai::api::LanguageModel> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::LanguageModel& model, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::api::ImageModel> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::ImageModel& model, fmt::format_context& ctx) const;
};
// "{:?}": "LanguageModel(LanguageModel { … })" or "ImageModel(ImageModel { … })".
template <>
struct fmt::formatter<ai::api::Model> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::Model& model, fmt::format_context& ctx) const;
};
