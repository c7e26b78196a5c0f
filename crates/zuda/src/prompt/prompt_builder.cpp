/*
 * Holds either a caller's function for building prompts or nothing, where a null build_ means the
 * default. The accessor returns null for the default, so check it before use; a moved-from builder
 * also reads as the default.
 */
#include "zuda/prompt/prompt_builder.h"

#include "zuda/window/window.h"

namespace zuda::prompt {

PromptBuilder PromptBuilder::default_builder() { return PromptBuilder(nullptr); }

PromptBuilder PromptBuilder::custom(CustomPromptBuilder build) {
  return PromptBuilder(std::make_unique<CustomPromptBuilder>(std::move(build)));
}

PromptBuilder::PromptBuilder(std::unique_ptr<CustomPromptBuilder> build) : build_(std::move(build)) {}
PromptBuilder::PromptBuilder(PromptBuilder&&) noexcept = default;
PromptBuilder& PromptBuilder::operator=(PromptBuilder&&) noexcept = default;
PromptBuilder::~PromptBuilder() = default;

bool PromptBuilder::is_default() const { return !build_; }

CustomPromptBuilder* PromptBuilder::custom() { return build_.get(); }

}  // namespace zuda::prompt
