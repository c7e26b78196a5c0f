#pragma once

// ThreadsSection: the body of an open conversation, its threads side by
// side in the window state's "ThreadsSectionResizableGroup", one panel per
// thread in list order, each holding the thread's lane (ThreadSection).
//
//   threads  panels  right borders (1 px)   floating pills (actions_section.h)
//   0        none    none                   none
//   1        1       none                   none
//   2 or 3   each    all but the last       one per panel
//
// A lane is made the first time its thread is drawn and kept, with its
// scroll position and parsed messages, while its thread stays in the list:
// a change of the thread list drops only the lanes of threads that left it;
// a notification of the window's content tab drops them all, so the threads
// drawn next start afresh, at their ends.
//
// The group takes its panels when it draws, so they are handed to it anew
// at every render; its resize handles and drag are its own. Main thread
// only.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "headless/resizable/resizable_group.h"
#include "lomira_ai_chat/ai_chat/thread_section/thread_section.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::threads_section {

class ThreadsSection {
 public:
  static constexpr std::string_view type_name =
      "lomira_ai_chat::ai_chat::threads_section::threads_section::ThreadsSection";

  ThreadsSection(zuda::Entity<xai_chat::AIChatWindowState> chat_window_state,
                 zuda::Entity<chat_app::AppState> app_state, zuda::Context<ThreadsSection>& cx);

  // Refines the group's style.
  zuda::style::StyleRefinement& style() { return style_; }

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<ThreadsSection>& cx);

 private:
  void keep_listed_threads(zuda::App& app);

  zuda::style::StyleRefinement style_;
  std::vector<zuda::Subscription> subscriptions_;
  zuda::Entity<headless::resizable::ResizableGroup> resizable_group_;
  std::unordered_map<std::int64_t, zuda::Entity<thread_section::ThreadSection>> thread_sections_;
  zuda::Entity<xai_chat::AIChatWindowState> chat_window_state_;
  zuda::Entity<chat_app::AppState> app_state_;
};

}  // namespace lomira_ai_chat::ai_chat::threads_section
