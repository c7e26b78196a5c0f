#pragma once

// The model picker's benchmarks list `count` enabled text-and-image models
// of the kinds a large fetched list holds, spread over four providers in
// runs, each name distinct.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ai/api/model.h"
#include "ai/provider/provider.h"
#include "xstd/shared_string.h"

namespace ai_ui_bench {

inline std::vector<ai::provider::ProviderModel> picker_models(std::size_t count) {
  using ai::provider::Member;
  const std::array<Member, 4> members = {Member::OpenAI, Member::Anthropic, Member::OpenRouter, Member::Ollama};
  const std::array<const char*, 5> families = {"GPT-4o", "Claude Sonnet", "Llama 3.1", "Mistral Large", "Qwen 2.5"};
  std::vector<ai::provider::ProviderModel> listed;
  for (std::size_t ix = 0; ix < count; ++ix) {
    const std::string name = fmt::format("{} {}B Instruct v{}", families[ix % families.size()], 7 + ix % 64, ix);
    listed.emplace_back(ai::provider::Provider(members[ix * members.size() / count], nullptr),
                        ai::api::LanguageModel{.id = xstd::SharedString(name),
                                               .name = xstd::SharedString(name),
                                               .input_modalities = {ai::api::Modality::Text, ai::api::Modality::Image},
                                               .output_modalities = {ai::api::Modality::Text},
                                               .is_enabled = true});
  }
  return listed;
}

}  // namespace ai_ui_bench
