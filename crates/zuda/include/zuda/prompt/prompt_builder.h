#pragma once

// PromptBuilder: what the application shows an in-window prompt with. The
// default one lets the platform show its own prompt when it has one, and
// otherwise the framework's prompt view; a custom one builds a view of its
// own (prompt_handle.h tells how a view shows itself and answers).
// Window::prompt takes the builder out of the application while it builds a
// prompt and puts it back afterwards.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "zuda/Forward.h"
#include "zuda/prompt/prompt_button.h"
#include "zuda/prompt/prompt_handle.h"
#include "zuda/window/window.h"

namespace zuda::prompt {

// (level, message, detail, answers, the handle to answer through, the
// window, the application) -> the view to show, from PromptHandle::with_view.
using CustomPromptBuilder =
    std::move_only_function<RenderablePromptHandle(PromptLevel, std::string_view message,
                                                   std::optional<std::string_view> detail,
                                                   std::span<const PromptButton> answers, PromptHandle handle,
                                                   window::Window& window, app::App& app)>;

class PromptBuilder {
 public:
  static PromptBuilder default_builder() { return PromptBuilder(); }
  static PromptBuilder custom(CustomPromptBuilder build) { return PromptBuilder(std::move(build)); }

  bool is_default() const { return !build_; }
  // The custom builder; none for the default one.
  CustomPromptBuilder* custom() { return build_ ? &build_ : nullptr; }

 private:
  PromptBuilder() = default;
  explicit PromptBuilder(CustomPromptBuilder build) : build_(std::move(build)) {}

  CustomPromptBuilder build_;
};

}  // namespace zuda::prompt
