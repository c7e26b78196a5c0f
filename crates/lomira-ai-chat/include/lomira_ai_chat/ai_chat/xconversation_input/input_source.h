#pragma once

// InputSource: the conversation behind a conversation input, read at one
// render: what the input's switches and thread controls show, and where
// their clicks and the input's send go. Both inputs draw the same rows over
// it (input_frame.h); only the source differs:
//
//   draft   the window's new conversation: its transient conversation
//           (switches) and transient thread (model and settings), kept in
//           memory until the first send stores them with the conversation.
//           A click changes the record and notifies it, so the button shows
//           the change at the next frame.
//   stored  the open conversation and, when it has exactly one, its thread.
//           A click stores the change at once: a switch stores the negation
//           of the flag read for this render (not of the conversation's
//           flag at the click), which notifies the sidebar's list and so
//           redraws the window; a reasoning level is written in the
//           thread's write lane.
//
// The text and the attachments are the window's in both: its one text area
// and its transient conversation's files.
//
// Main thread only. A copy shares the entities; every click keeps one.

#include <cstdint>
#include <optional>
#include <variant>

#include "headless/popper/popper_root.h"
#include "headless/text_area/text_area.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/conversation_input.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/thread.h"
#include "lomira_ai_chat/xmodels/transient_thread.h"
#include "lomira_ui/components/dialog_content.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::xconversation_input {

class InputSource {
 public:
  using TextArea = zuda::Entity<headless::text_area::TextArea>;
  using WindowState = zuda::Entity<xai_chat::AIChatWindowState>;
  using AppState = zuda::Entity<chat_app::AppState>;

  static InputSource draft(TextArea text_area, WindowState window_state, AppState app_state, const zuda::App& app);
  static InputSource stored(TextArea text_area, WindowState window_state, AppState app_state, const zuda::App& app);

  const TextArea& text_area() const { return text_area_; }
  const WindowState& window_state() const { return window_state_; }
  const AppState& app_state() const { return app_state_; }

  // The switches as read.
  bool is_web_search_enabled() const { return is_web_search_enabled_; }
  bool is_temporary() const { return is_temporary_; }
  void toggle_web_search(zuda::App& app) const;
  void toggle_temporary(zuda::App& app) const;

  // Whether the input shows the controls of the thread it sends to: always
  // for a draft; for a stored conversation only while it is open with
  // exactly one thread (with several, each thread carries its own).
  bool has_thread() const;
  // That thread's settings as they are now; null without one.
  const xmodels::TransientThread* thread_settings(const zuda::App& app) const;
  // A stored conversation's one thread; none for a draft.
  std::optional<std::int64_t> stored_thread_id() const;
  // The thread's next reasoning level (next_reasoning_effort).
  void cycle_reasoning_effort(zuda::App& app) const;
  // "EditThread", opening the drawer of the thread's settings.
  headless::popper::PopperRoot<lomira_ui::components::DrawerContent> edit_thread_button() const;

  // Enter in the text area, or Send: a draft starts its conversation; a
  // stored one's message goes to every thread.
  void send(zuda::App& app) const;

 private:
  struct Draft {
    zuda::Entity<xai_chat::TransientConversation> conversation;
    zuda::Entity<xmodels::TransientThread> thread;
  };
  struct StoredThread {
    zuda::Entity<xmodels::Thread> entity;
    std::int64_t id = 0;
  };
  struct Stored {
    std::int64_t conversation_id = 0;
    std::optional<StoredThread> thread;
  };

  InputSource(TextArea text_area, WindowState window_state, AppState app_state, bool is_web_search_enabled,
              bool is_temporary, std::variant<Draft, Stored> conversation);

  // A switch's click: a draft flips its flag; a stored conversation stores
  // the negation of the flag `shown`.
  using StoreSwitch = void (*)(std::int64_t conversation_id, bool value, const WindowState& window_state,
                               zuda::App& app);
  void toggle(bool xai_chat::TransientConversation::*draft_flag, bool shown, StoreSwitch store,
              zuda::App& app) const;

  TextArea text_area_;
  WindowState window_state_;
  AppState app_state_;
  bool is_web_search_enabled_;
  bool is_temporary_;
  std::variant<Draft, Stored> conversation_;
};

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
