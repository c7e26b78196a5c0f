#pragma once

// The table and column identifiers every statement is built from, one
// enumeration per table: its first value stands for the table, the others
// for its columns. Each renders as its bare SQL name (name), in double
// quotes as statements write it (quoted), or table-qualified
// ("prompts"."id", qualified).
//
// The order of the values is not the tables' column order.

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

namespace lomira_ai_chat::xsql {

enum class Conversations : std::uint8_t {
  Table,
  Id,
  Name,
  ProviderId,
  IsPinned,
  IsTemporary,
  IsWebSearchEnabled,
  UpdatedAt,
  CreatedAt,
};

enum class Threads : std::uint8_t {
  Table,
  Id,
  ConversationId,
  ProviderId,
  ModelId,
  MessageContextLimit,
  OutputTokenLimit,
  Temperature,
  PresencePenalty,
  FrequencyPenalty,
  TopP,
  TopK,
  SystemPrompt,
  ReasoningEffort,
  UpdatedAt,
  CreatedAt,
};

enum class Messages : std::uint8_t {
  Table,
  Id,
  ThreadId,
  Role,
  Content,
  IsPinned,
  ProviderMessageId,
  UpdatedAt,
  CreatedAt,
};

enum class Prompts : std::uint8_t {
  Table,
  Id,
  Name,
  Content,
  UpdatedAt,
  CreatedAt,
};

namespace detail {
inline constexpr std::array<std::string_view, 9> kConversationNames = {
    "conversations", "id", "name", "provider_id", "is_pinned", "is_temporary", "is_web_search_enabled",
    "updated_at", "created_at"};
inline constexpr std::array<std::string_view, 16> kThreadNames = {
    "threads", "id", "conversation_id", "provider_id", "model_id", "message_context_limit", "output_token_limit",
    "temperature", "presence_penalty", "frequency_penalty", "top_p", "top_k", "system_prompt", "reasoning_effort",
    "updated_at", "created_at"};
inline constexpr std::array<std::string_view, 9> kMessageNames = {
    "messages", "id", "thread_id", "role", "content", "is_pinned", "provider_message_id", "updated_at", "created_at"};
inline constexpr std::array<std::string_view, 6> kPromptNames = {"prompts", "id",         "name",
                                                                  "content", "updated_at", "created_at"};
}  // namespace detail

constexpr std::string_view name(Conversations iden) { return detail::kConversationNames.at(static_cast<std::size_t>(iden)); }
constexpr std::string_view name(Threads iden) { return detail::kThreadNames.at(static_cast<std::size_t>(iden)); }
constexpr std::string_view name(Messages iden) { return detail::kMessageNames.at(static_cast<std::size_t>(iden)); }
constexpr std::string_view name(Prompts iden) { return detail::kPromptNames.at(static_cast<std::size_t>(iden)); }

// An identifier enumeration: one with a name() whose value Table names the table.
template <typename E>
concept Iden = std::is_enum_v<E> && requires(E iden) {
  { name(iden) } -> std::same_as<std::string_view>;
  E::Table;
};

template <Iden E>
std::string quoted(E iden) {
  return fmt::format("\"{}\"", name(iden));
}

template <Iden E>
std::string qualified(E column) {
  return fmt::format("\"{}\".\"{}\"", name(E::Table), name(column));
}

}  // namespace lomira_ai_chat::xsql
