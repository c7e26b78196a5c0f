#pragma once

// What the chat window's conversation input holds, and which section the
// window shows; both live in the window state (window_state.h).
//
//   TransientConversation  what the input holds for a conversation not
//                          stored yet: its text, switches and attachments
//   AIChatContentTab       which section the window shows

#include <cstdint>
#include <filesystem>
#include <optional>

#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/model/vec_entity.h"

namespace lomira_ai_chat::xai_chat {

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
  static constexpr std::uint8_t Welcome = 0;
  static constexpr std::uint8_t NewConversation = 1;
  static constexpr std::uint8_t Conversation = 2;

  std::uint8_t value = Welcome;
};

// Shows section `value`: the tab takes it and is notified, also when it
// held it already (the window state's observers then empty the input).
void show_section(const zuda::Entity<AIChatContentTab>& tab, std::uint8_t value, zuda::App& app);

}  // namespace lomira_ai_chat::xai_chat
