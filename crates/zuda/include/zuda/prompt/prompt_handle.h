#pragma once

// Showing a prompt view in a window and routing its answer back.
//
// Life of an in-window prompt:
//   - Window::prompt opens a one-shot channel, keeps the receiver for the
//     caller and hands the sender, as a PromptHandle, to the prompt builder.
//   - The builder makes a view and shows it with PromptHandle::with_view:
//     the view takes the focus (the element that had it is remembered) and
//     its PromptResponse events are listened to for as long as it lives.
//     The window keeps the returned RenderablePromptHandle and draws the
//     view over its content.
//   - The first PromptResponse sends its index; the window then drops the
//     prompt and gives the focus back to the element that had it, if that
//     element still exists. Later responses send nothing.
//   - A view released unanswered (replaced by another prompt, or its window
//     closed) takes the sender with it: the caller reads Cancelled.
//
// Main thread only; the receiver may be awaited anywhere. with_view reads the
// view through Entity::read, defined in zuda/app/app_templates.h.

#include <concepts>
#include <cstddef>
#include <utility>

#include "zuda/Forward.h"
#include "zuda/element/render.h"
#include "zuda/element/any_view.h"
#include "zuda/entity/entity.h"
#include "zuda/event/event_emitter.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/future/oneshot.h"

namespace zuda::prompt {

// Emitted by a prompt view when an answer is chosen: its position among the answers.
struct PromptResponse {
  std::size_t index = 0;
};

// A view that can stand for a prompt: it renders, emits PromptResponse and
// has a focus handle to take the focus with.
template <typename V>
concept PromptView = element::Render<V> && event::EmitsEvent<V, PromptResponse> && requires(const V& view) {
  { view.focus_handle() } -> std::convertible_to<focus::FocusHandle>;
};

// The prompt view a window shows; dropping it releases the view.
class RenderablePromptHandle {
 public:
  const element::AnyView& view() const { return view_; }

 private:
  friend class PromptHandle;
  explicit RenderablePromptHandle(element::AnyView view) : view_(std::move(view)) {}

  element::AnyView view_;
};

// The sending end of a prompt's answer.
class PromptHandle {
 public:
  explicit PromptHandle(future::OneshotSender<std::size_t> sender) : sender_(std::move(sender)) {}

  // Shows `view` in `window` as this prompt (see above).
  template <PromptView V>
  RenderablePromptHandle with_view(entity::Entity<V> view, window::Window& window, app::App& app) && {
    focus::FocusHandle focus = view.read(app).focus_handle();
    return std::move(*this).show(element::AnyView(std::move(view)), std::move(focus), window, app);
  }

 private:
  RenderablePromptHandle show(element::AnyView view, focus::FocusHandle focus, window::Window& window,
                              app::App& app) &&;

  future::OneshotSender<std::size_t> sender_;
};

}  // namespace zuda::prompt
