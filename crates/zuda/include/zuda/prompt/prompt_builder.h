#pragma once

// PromptBuilder: what the application shows an in-window prompt with. The
// default one lets the platform show its own prompt when it has one, and
// otherwise the framework's prompt view; a custom one builds a view of its
// own (prompt_handle.h tells how a view shows itself and answers).
// Window::prompt takes the builder out of the application while it builds a
// prompt and puts it back afterwards.
//
// The custom builder, a function of the window, is kept behind a pointer:
// none for the default one.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "xstd/unique_function.h"
#include "zuda/Forward.h"
#include "zuda/windowing/prompt_button.h"
#include "zuda/prompt/prompt_handle.h"

namespace zuda::prompt {

// (level, message, detail, answers, the handle to answer through, the
// window, the application) -> the view to show, from PromptHandle::with_view.
using CustomPromptBuilder =
    xstd::UniqueFunction<RenderablePromptHandle(windowing::PromptLevel, std::string_view message,
                                                std::optional<std::string_view> detail,
                                                std::span<const windowing::PromptButton> answers, PromptHandle handle,
                                                window::Window& window, app::App& app)>;

class PromptBuilder {
 public:
  static PromptBuilder default_builder();
  static PromptBuilder custom(CustomPromptBuilder build);
  PromptBuilder(PromptBuilder&&) noexcept;
  PromptBuilder& operator=(PromptBuilder&&) noexcept;
  ~PromptBuilder();

  bool is_default() const;
  // The custom builder; none for the default one.
  CustomPromptBuilder* custom();

 private:
  explicit PromptBuilder(std::unique_ptr<CustomPromptBuilder> build);

  std::unique_ptr<CustomPromptBuilder> build_;
};

}  // namespace zuda::prompt
