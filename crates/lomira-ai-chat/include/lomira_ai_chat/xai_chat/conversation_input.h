#pragma once

// The state halves of the chat window's conversation input and content
// area, for the window state (window_state.h); their views come with the
// window.
//
//   TextArea              the input's text, its focus request and the
//                         text-changed event it emits
//   Animator<Step>        an animated element's current step, set directly
//                         (no transition, no notification)
//   ConversationInputAnimator  the input's width, top and border animators
//   TransientConversation      what the input holds for a conversation not
//                         stored yet: its text, switches and attachments
//   AIChatContentTab      which section the window shows

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/model/vec_entity.h"
#include "zuda/event/event_emitter.h"

namespace lomira_ai_chat::xai_chat {

// A text input's event: its text changed (to `text`).
struct TextInputEvent {
  struct Changed {
    xstd::SharedString text;
  };
  std::variant<Changed> change;
};

struct TextArea {
  using Events = zuda::event::Emits<TextInputEvent>;

  xstd::SharedString text;
  // Set by focus(); the window gives the input the keyboard focus at its
  // next draw and clears it.
  bool is_focus_requested = false;

  // Replaces the whole text; emits nothing by itself.
  TextArea& set_text_(xstd::SharedString new_text) {
    text = std::move(new_text);
    return *this;
  }
  void focus() { is_focus_requested = true; }
};

template <typename Step>
struct Animator {
  std::optional<Step> current_step;
};

enum class ConversationInputWidthAnimatorStep : std::uint8_t {
  ConversationInputWidthCompact,
  ConversationInputWidthExpanded,
};
enum class ConversationInputSectionTopAnimatorStep : std::uint8_t {
  ConversationInputSectionTopMiddle,
  ConversationInputSectionTopBottom,
};
enum class ConversationInputSectionBorderAnimatorStep : std::uint8_t {
  ConversationInputSectionBorderInvisible,
  ConversationInputSectionBorderVisible,
};

struct ConversationInputAnimator {
  zuda::Entity<Animator<ConversationInputWidthAnimatorStep>> width;
  zuda::Entity<Animator<ConversationInputSectionTopAnimatorStep>> top;
  zuda::Entity<Animator<ConversationInputSectionBorderAnimatorStep>> border;

  static ConversationInputAnimator create(zuda::App& app);
};

struct TransientConversation {
  std::optional<xstd::SharedString> message_content{};
  bool is_web_search_enabled = false;
  bool is_temporary = false;
  // A creation from this input is storing the conversation: another one
  // started meanwhile would store a second.
  bool is_storing = false;
  // The attachments, in the order added.
  zuda::model::VecEntity<std::filesystem::path> file_path_vec_entity;
};

// 0: the welcome section; 1: a new conversation; 2: a stored conversation.
struct AIChatContentTab {
  std::uint8_t value = 0;
};

}  // namespace lomira_ai_chat::xai_chat
