/*
 * Stores a generated conversation in the chat database from a child process, so that a program
 * started afterwards finds it on disk. store_conversation writes the wanted shape into an
 * environment variable and has the child run the one benchmark registered for it. That benchmark
 * opens the database, runs store on the runtime and reports 1 or 0 back through the pipe. The
 * calling process does not open the database here.
 */
#include "stored_conversation.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "../../zuda-gl/child_process.h"
#include "ai/api/content.h"
#include "headless/testing/rich_text.h"
#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "xruntime/runtime.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/app/app_templates.h"

namespace user_feels {
namespace {

namespace chat_db = lomira_ai_chat::chat_db;
using zuda::future::Future;

// Being set is what marks a process as the child: only then is the child's benchmark registered,
// and its result is reported under the same name.
constexpr const char* kChildPipe = "LOMIRA_STORED_CONVERSATION_FD";
// "threads,exchanges,question bytes,reply bytes,reply kind", for the child.
constexpr const char* kShapeVariable = "LOMIRA_STORED_CONVERSATION_SHAPE";
// Applied twice, to opening the database and to storing, so these waits can take up to four
// minutes together.
constexpr auto kStoreBound = std::chrono::minutes(2);

std::string text_of_length(std::uint32_t seed, std::size_t bytes, std::string_view sentence) {
  // Zero bytes asks for the short sentence in place of generated text.
  return bytes == 0 ? std::string(sentence) : markdown_text(seed, bytes);
}

std::string reply_of(const ConversationShape& shape, std::uint32_t seed, std::string_view sentence) {
  // The fences come on top of reply_bytes, 8 characters before the code and 4 after it. The
  // sentence is not used for this kind, even with zero bytes.
  if (shape.reply_kind == ReplyKind::kRustBlock) {
    return "```rust\n" + headless::testing::rust_source(seed, shape.reply_bytes) + "```\n";
  }
  return text_of_length(seed, shape.reply_bytes, sentence);
}

// The rows of the conversation, in one transaction, then the write-ahead
// log checkpointed into the file, as SQLite's own checkpoints leave a
// user's database.
Future<xstd::Result<void>> store(ConversationShape shape) {
  auto transaction = co_await chat_db::MAIN_DB.begin();
  if (!transaction) co_return std::unexpected(std::move(transaction).error());
  const xstd::SharedString provider("lm-studio");
  auto conversation = co_await chat_db::create_conversation(*transaction, provider, std::nullopt, std::nullopt);
  if (!conversation) co_return std::unexpected(std::move(conversation).error());
  auto named = co_await chat_db::update_conversation_name(*transaction, *conversation, "Stored conversation");
  if (!named) co_return std::unexpected(std::move(named).error());
  for (int t = 0; t < shape.threads; ++t) {
    auto thread = co_await chat_db::create_thread(
        *transaction, *conversation, {.provider_id = provider, .model_id = xstd::SharedString(kModel)});
    if (!thread) co_return std::unexpected(std::move(thread).error());
    for (int e = 0; e < shape.exchanges; ++e) {
      // Gives each text its own seed, the reply taking the odd one: exchange 3 of thread 2 has
      // 2006 for its question and 2007 for its reply. From 501 exchanges in a thread the seeds run
      // into those of the next.
      const auto seed = static_cast<std::uint32_t>(1000 * t + 2 * e);
      const std::string question = text_of_length(
          seed, shape.question_bytes, fmt::format("Question {} of thread {}: could you say more about it?", e, t));
      const std::string reply =
          reply_of(shape, seed + 1, fmt::format("Reply {} of thread {}: here is a short answer.", e, t));
      // The question is created before its reply. The pairs hold pointers to the two strings
      // above, so the texts are not copied to build the list.
      for (const auto& [role, text] : {std::pair(ai::api::Role::User, &question),
                                       std::pair(ai::api::Role::Assistant, &reply)}) {
        auto message =
            co_await chat_db::create_message(*transaction, *thread, role, ai::api::Content(xstd::SharedString(*text)));
        if (!message) co_return std::unexpected(std::move(message).error());
      }
    }
  }
  auto committed = co_await std::move(*transaction).commit();
  if (!committed) co_return std::unexpected(std::move(committed).error());
  // SQLite cannot checkpoint inside an open write transaction, so this follows the commit.
  // TRUNCATE also cuts the log file to zero bytes once its pages are in the database.
  auto connection = co_await chat_db::MAIN_DB.acquire();
  if (!connection) co_return std::unexpected(std::move(connection).error());
  auto checkpointed = co_await connection->fetch_all(xdb::Statement("PRAGMA wal_checkpoint(TRUNCATE)"));
  if (!checkpointed) co_return std::unexpected(std::move(checkpointed).error());
  co_return xstd::Result<void>{};
}

Future<bool> opened() {
  // Awaiting MAIN_DB gives the pool or the error of opening it. The error is printed here because
  // the caller gets only a yes or no.
  auto pool = co_await chat_db::MAIN_DB;
  if (!pool) std::fprintf(stderr, "%s\n", pool.error().report().c_str());
  co_return pool.has_value();
}

// In the child: stores the conversation the parent described and reports
// 1 when it did.
void stored_conversation_child(benchmark::State&) {
  ConversationShape shape;
  int reply_kind = 0;
  // The order and types have to match what store_conversation formats; a text that yields fewer
  // than five values is reported as 0.
  if (std::sscanf(std::getenv(kShapeVariable), "%d,%d,%zu,%zu,%d", &shape.threads, &shape.exchanges,
                  &shape.question_bytes, &shape.reply_bytes, &reply_kind) != 5) {
    bench_child::report(kChildPipe, std::array<double, 1>{0});
  }
  shape.reply_kind = static_cast<ReplyKind>(reply_kind);
  xruntime::testing::LoopApp app;
  app.update([](zuda::App& a) { chat_db::init(a); });
  if (!app.wait(opened(), kStoreBound)) bench_child::report(kChildPipe, std::array<double, 1>{0});
  auto storing = app.update([&](zuda::App& a) { return a.global<xruntime::Runtime>().spawn(store(shape)); });
  const auto stored = app.wait(xruntime::testing::join(std::move(storing)), kStoreBound);
  // Two layers: the outer one is empty when the wait gave no result, the inner one holds the error
  // of store. Only the latter has a report to print, but both are reported as 0.
  if (stored && !*stored) std::fprintf(stderr, "%s\n", stored->error().report().c_str());
  bench_child::report(kChildPipe, std::array<double, 1>{stored && *stored ? 1.0 : 0.0});
}

// Evaluated during static initialisation, before main runs the benchmarks. One iteration, since
// each would store another conversation.
const bool kChildRegistered =
    std::getenv(kChildPipe) != nullptr &&
    benchmark::RegisterBenchmark("stored_conversation_child", stored_conversation_child)->Iterations(1) != nullptr;

}  // namespace

std::string markdown_text(std::uint32_t seed, std::size_t bytes) { return headless::testing::rich_text_corpus(seed, bytes); }

bool store_conversation(const ConversationShape& shape) {
  // Two threads of ten exchanges with 80-byte questions, 400-byte replies and reply kind 0 end in
  // "=2,10,80,400,0".
  const std::string described = fmt::format("{}={},{},{},{},{}", kShapeVariable, shape.threads, shape.exchanges,
                                            shape.question_bytes, shape.reply_bytes, static_cast<int>(shape.reply_kind));
  const auto figures = bench_child::run<1>(kChildPipe, "^stored_conversation_child/", {described});
  // No figures from the child count as a failure, just like a reported 0.
  return figures && (*figures)[0] == 1.0;
}

}  // namespace user_feels
