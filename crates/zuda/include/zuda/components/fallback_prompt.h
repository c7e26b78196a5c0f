#pragma once

// FallbackPromptRenderer: the framework's own prompt view, shown over a
// window whose platform has no prompt of its own and whose application gave
// no custom builder. A grey backdrop over the whole window and, centred on
// it, a white panel with the message, the detail when there is one, and one
// button per answer; clicking a button emits PromptResponse with its index.
// It answers to clicks only, and takes its text style from the window.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/event/event_emitter.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/windowing/prompt_button.h"
#include "zuda/prompt/prompt_handle.h"

namespace zuda::components {

class FallbackPromptRenderer {
 public:
  static constexpr std::string_view type_name = "zuda::prompt::prompt_builder::FallbackPromptRenderer";
  using Events = event::Emits<prompt::PromptResponse>;

  FallbackPromptRenderer(std::string message, std::optional<std::string> detail, std::vector<windowing::PromptButton> answers,
                         focus::FocusHandle focus)
      : message_(std::move(message)), detail_(std::move(detail)), answers_(std::move(answers)), focus_(std::move(focus)) {}

  const focus::FocusHandle& focus_handle() const { return focus_; }
  components::Div render(window::Window& window, entity::Context<FallbackPromptRenderer>& cx);

 private:
  std::string message_;
  std::optional<std::string> detail_;
  std::vector<windowing::PromptButton> answers_;
  focus::FocusHandle focus_;
};

// What the window shows when the application's prompt builder is the
// default one and the platform shows no prompt: a FallbackPromptRenderer
// for the question (the level is not shown), shown through `handle`.
prompt::RenderablePromptHandle fallback_prompt(windowing::PromptLevel level, std::string_view message,
                                       std::optional<std::string_view> detail, std::span<const windowing::PromptButton> answers,
                                       prompt::PromptHandle handle, window::Window& window, app::App& app);

}  // namespace zuda::components
