#pragma once

// The conversations the benchmarks open, stored as the program stores them:
// rows written through its own database code (chat_db: the database made
// and migrated by the program's migrations, then its statements), never by
// hand-written SQL. MAIN_DB opens once per process, in the data folder of
// that process's $XDG_DATA_HOME, so each conversation is stored by a child
// of this executable (bench/zuda-gl/child_process.h) that inherits the
// benchmark's folders.
//
// Every thread talks to "qwen3-8b" of LM Studio, so the next message goes
// to the benchmark's local server.

#include <cstddef>
#include <cstdint>
#include <string>

namespace user_feels {

inline constexpr const char* kModel = "qwen3-8b";

// What each reply of a conversation is.
enum class ReplyKind : int {
  // Markdown as models write it (markdown_text).
  kMarkdown,
  // One fenced Rust block and nothing else, as a reply to "write the whole
  // crate" is (headless::testing::rust_source).
  kRustBlock,
};

struct ConversationShape {
  int threads = 1;
  // Question and reply pairs in each thread.
  int exchanges = 1;
  // Markdown of about this length each; a sentence when 0.
  std::size_t question_bytes = 0;
  std::size_t reply_bytes = 0;
  ReplyKind reply_kind = ReplyKind::kMarkdown;
};

// Stores one named conversation of `shape` in the database of
// $XDG_DATA_HOME; false when the child failed.
bool store_conversation(const ConversationShape& shape);

// Markdown as models write it (headings, lists, code blocks, tables), about
// `bytes` long: the rich text's test corpus for `seed`.
std::string markdown_text(std::uint32_t seed, std::size_t bytes);

}  // namespace user_feels
