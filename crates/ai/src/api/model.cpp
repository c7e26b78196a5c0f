/*
 * Gives language and image models one common set of accessors. Model is itself a variant: fields
 * that both kinds have are read by visiting the active alternative, while features that only
 * language models carry are answered with false for an image model. The debug forms at the end
 * print either kind with its fields and name the alternative around it.
 */
#include "ai/api/model.h"

#include <string>

#include "api/debug_option.h"

namespace ai::api {
namespace {

// Visits the variant that Model derives from. decltype(auto) passes a reference result through as
// a reference; plain auto would copy the field, and the accessors below would then return
// references to a dead temporary.
template <typename F>
decltype(auto) either(const Model& model, F&& f) {
  return std::visit(std::forward<F>(f), static_cast<const Model::variant&>(model));
}

}  // namespace

Model::Model(const Model& other) = default;
// The noexcept on the move lets a std::vector<Model> move its elements when it grows; without it
// the vector would copy them, strings and modality lists included.
Model::Model(Model&& other) noexcept = default;
Model& Model::operator=(const Model& other) = default;
Model& Model::operator=(Model&& other) noexcept = default;
Model::~Model() = default;

// The lambda spells out its reference return type because a deduced one would be a copy. The
// reference points into the active alternative, so it must not be used after the model is
// destroyed or assigned a new value. The same holds for the other accessors that return
// references.
const xstd::SharedString& Model::id() const {
  return either(*this, [](const auto& model) -> const xstd::SharedString& { return model.id; });
}

const xstd::SharedString& Model::name() const {
  return either(*this, [](const auto& model) -> const xstd::SharedString& { return model.name; });
}

const std::optional<xstd::SharedString>& Model::description() const {
  return either(*this,
                [](const auto& model) -> const std::optional<xstd::SharedString>& { return model.description; });
}

const std::vector<Modality>& Model::input_modalities() const {
  return either(*this, [](const auto& model) -> const std::vector<Modality>& { return model.input_modalities; });
}

const std::vector<Modality>& Model::output_modalities() const {
  return either(*this, [](const auto& model) -> const std::vector<Modality>& { return model.output_modalities; });
}

bool Model::is_enabled() const {
  return either(*this, [](const auto& model) { return model.is_enabled; });
}

void Model::set_enabled_(bool enabled) {
  // Visits directly because either() takes a const Model, and the flag has to be changed in place
  // through a mutable reference.
  std::visit([enabled](auto& model) { model.is_enabled = enabled; }, static_cast<variant&>(*this));
}

// An image model has no such flag. It gives a null pointer here, which is tested before the flag
// is read and counts as unsupported.
bool Model::is_reasoning_supported() const {
  const LanguageModel* model = as_language_model();
  return model != nullptr && model->is_reasoning_supported;
}

bool Model::is_web_search_supported() const {
  const LanguageModel* model = as_language_model();
  return model != nullptr && model->is_web_search_supported;
}

// The model's own top-k flag: sending top_k to every reasoning model would
// have providers that refuse it with thinking turn such requests down.
bool Model::is_top_k_supported() const {
  const LanguageModel* model = as_language_model();
  return model != nullptr && model->is_top_k_supported;
}

}  // namespace ai::api

// ---- Debug forms ------------------------------------------------------------------

namespace {

// Writes the list in its stored order, such as [Text, Image]; an empty list gives [].
std::string modalities(const std::vector<ai::api::Modality>& list) {
  std::string text = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text += ", ";
    text += fmt::format("{:?}", list[i]);
  }
  return text + "]";
}

}  // namespace

fmt::format_context::iterator fmt::formatter<ai::api::Modality>::format(ai::api::Modality modality,
                                                                        fmt::format_context& ctx) const {
  // Two-way choice: every value other than Text prints as Image, so a new modality needs its own
  // case here.
  return fmt::format_to(ctx.out(), "{}", modality == ai::api::Modality::Text ? "Text" : "Image");
}

fmt::format_context::iterator fmt::formatter<ai::api::LanguageModel>::format(const ai::api::LanguageModel& model,
                                                                             fmt::format_context& ctx) const {
  // The description goes through debug_option, so a missing one prints as None and a present one
  // as Some("…"). The field names in the text and the arguments below are matched by position
  // only, so both must be changed together.
  return fmt::format_to(ctx.out(),
                        "LanguageModel {{ id: {:?}, name: {:?}, description: {}, max_token_count: {}, "
                        "max_output_token_count: {}, input_modalities: {}, output_modalities: {}, "
                        "is_reasoning_supported: {}, is_web_search_supported: {}, is_top_k_supported: {}, "
                        "is_enabled: {} }}",
                        model.id, model.name, ai::api::detail::debug_option(model.description), model.max_token_count,
                        model.max_output_token_count, modalities(model.input_modalities),
                        modalities(model.output_modalities), model.is_reasoning_supported,
                        model.is_web_search_supported, model.is_top_k_supported, model.is_enabled);
}

fmt::format_context::iterator fmt::formatter<ai::api::ImageModel>::format(const ai::api::ImageModel& model,
                                                                          fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(),
                        "ImageModel {{ id: {:?}, name: {:?}, description: {}, is_enabled: {}, input_modalities: {}, "
                        "output_modalities: {} }}",
                        model.id, model.name, ai::api::detail::debug_option(model.description), model.is_enabled,
                        modalities(model.input_modalities), modalities(model.output_modalities));
}

fmt::format_context::iterator fmt::formatter<ai::api::Model>::format(const ai::api::Model& model,
                                                                     fmt::format_context& ctx) const {
  if (const auto* language = model.as_language_model()) {
    return fmt::format_to(ctx.out(), "LanguageModel({:?})", *language);
  }
  // Reached only when the model is not a language model. std::get throws if the variant holds
  // anything but an ImageModel, so a further kind of model would need its own branch above.
  return fmt::format_to(ctx.out(), "ImageModel({:?})", std::get<ai::api::ImageModel>(model));
}
