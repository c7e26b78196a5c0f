#pragma once

// A prompt: a modal question over a window - a message, an optional detail
// and a row of answers - and the one-shot that carries the index of the
// chosen answer back to whoever asked.
//
//   auto answer = window.prompt({PromptLevel::Info, "Quit?", std::nullopt, {"Quit", "Cancel"}}, app);
//   ... a main-thread task: if (auto index = co_await std::move(answer)) ...
//
// The window keeps the prompt it was asked last (Window::prompt); the view
// that draws it and takes the click answers through Window::answer_prompt.
// A prompt is answered at most once. One that goes unanswered - replaced by
// another, or its window closed - ends its task with none.
//
// The pending prompt and its slot live on the main thread; the task that
// awaits the answer may be awaited from any job.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zuda/future/future.h"

namespace zuda::window {

// How serious the question is; the prompt view may style it.
enum class PromptLevel { Info, Warning, Critical };

struct PromptRequest {
  PromptLevel level = PromptLevel::Info;
  std::string message;
  std::optional<std::string> detail;
  std::vector<std::string> answers;

  bool operator==(const PromptRequest&) const = default;
};

namespace detail {
struct PromptSlot;
}

// The asking side's view of a prompt shown over a window: the request, and
// the sender of its answer. Destroying it without answering closes the slot.
class PendingPrompt {
 public:
  // The prompt and the future that yields its answer (none: unanswered).
  static std::pair<PendingPrompt, future::Future<std::optional<std::size_t>>> open(PromptRequest request);

  PendingPrompt(PendingPrompt&&) noexcept = default;
  PendingPrompt& operator=(PendingPrompt&& other) noexcept;
  ~PendingPrompt();

  const PromptRequest& request() const { return request_; }
  // Sends `index` as the answer; later calls, and an index past the
  // answers, send nothing. Returns whether it was sent.
  bool answer(std::size_t index);

 private:
  PendingPrompt(PromptRequest request, std::shared_ptr<detail::PromptSlot> slot)
      : request_(std::move(request)), slot_(std::move(slot)) {}
  void close();

  PromptRequest request_;
  std::shared_ptr<detail::PromptSlot> slot_;  // none once answered or moved from
};

}  // namespace zuda::window
