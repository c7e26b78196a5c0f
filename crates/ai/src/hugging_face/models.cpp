/*
 * Holds the table of Hugging Face models and hands it out as neutral models. Text models are built
 * by language() and image models by api::image_entry(). Both kinds sit in one constant array,
 * which language_models() converts on each call.
 */
#include "ai/hugging_face/models.h"

#include <iterator>

#include "ai/api/catalogue.h"

namespace ai::hugging_face {
namespace {

using api::CatalogueEntry;
using api::ModelKind;

// Fills an entry for a model with text in and text out, using the one id as value name, id and
// wire name. The limits go by position: Gemma's 128000 is max_token_count and its 8192
// max_output_token_count. An entry that gives none leaves both at 0, and Phi 4 spells out the two
// zeros to reach its description.
constexpr CatalogueEntry language(std::string_view id, std::string_view name, std::uint64_t max_token_count = 0,
                                  std::uint64_t max_output_token_count = 0, std::string_view description = {}) {
  return CatalogueEntry{
      .value_name = id,
      .id = id,
      .wire_name = id,
      .name = name,
      .kind = ModelKind::Language,
      .input_modalities = api::kTextModality,
      .output_modalities = api::kTextModality,
      .max_token_count = max_token_count,
      .max_output_token_count = max_output_token_count,
      .description = description,
  };
}

// The ids name the model and, after the colon, who serves it.
constexpr CatalogueEntry kModels[] = {
    language("openai/gpt-oss-120b:fireworks-ai", "GPT OSS 120b"),
    language("openai/gpt-oss-20b:fireworks-ai", "GPT OSS 20b"),
    language("google/gemma-3-27b-it:featherless-ai", "Gemma 3 27B IT", 128000, 8192),
    language("deepseek-ai/DeepSeek-V3-0324:fireworks-ai", "DeepSeek V3 0324"),
    language("deepseek-ai/DeepSeek-R1-Distill-Llama-70B:nebius", "DeepSeek R1 Distill Llama 70B"),
    language("deepseek-ai/DeepSeek-R1:fireworks-ai", "DeepSeek R1"),
    language("CohereLabs/c4ai-command-a-03-2025:cohere", "C4AI Command", 256000),
    language("meta-llama/Meta-Llama-3.1-8B-Instruct:fireworks-ai", "Meta Llama 3.1 8B Instruct"),
    language("microsoft/phi-4:nebius", "Phi 4", 0, 0, "Powerful text generation model by Microsoft."),
    language("Qwen/Qwen2.5-7B-Instruct-1M:featherless-ai", "Qwen2.5 7B Instruct 1M"),
    language("Qwen/Qwen2.5-Coder-32B-Instruct:featherless-ai", "Qwen2.5 Coder 32B Instruct"),
    api::image_entry("black-forest-labs/FLUX.1-dev", "black-forest-labs/FLUX.1-dev", "black-forest-labs/FLUX.1-dev",
                     "FLUX.1 dev", api::kTextModality),
    api::image_entry("stabilityai/stable-diffusion-3-medium-diffusers",
                     "stabilityai/stable-diffusion-3-medium-diffusers",
                     "stabilityai/stable-diffusion-3-medium-diffusers", "Stable Diffusion 3 Medium",
                     api::kTextModality),
};

}  // namespace

// The image entries go to models_of() as well; nothing is filtered here.
std::vector<api::Model> language_models() { return api::models_of(kModels); }

}  // namespace ai::hugging_face
