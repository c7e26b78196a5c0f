/*
 * Writes one conversation and three messages into a freshly migrated SQLite file, reads them back
 * as raw rows and checks what the identifier-based column readers make of NULL, unselected,
 * mistyped and unparsable columns. read_rows fills a Rows, the case table calls try_get_iden,
 * get_iden or get_iden_from_str on one of its rows, and the shown overloads turn the outcomes into
 * text so that results of different types fit one table. A death test covers a required column the
 * statement left out, and the last test pins the SQL names behind the identifiers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lomira_ai_chat/chat_db/migrate.h"
#include "lomira_ai_chat/xsql/iden.h"
#include "lomira_ai_chat/xsql/row.h"
#include "support.h"
#include "xdb/connection.h"
#include "xdb/migrate.h"
#include "xstd/shared_string.h"

namespace lomira_ai_chat::tests {
namespace {

using xsql::Conversations;
using xsql::get_iden;
using xsql::get_iden_from_str;
using xsql::try_get_iden;

// A role as a column reader sees it: parsed from its text.
enum class SpeakerRole { User, Assistant };

// The type_identity argument carries no data: it lets overloads differ by the type to be parsed,
// which a return type alone cannot do. The match is exact, so "assistant" and an empty text both
// fail, with the text quoted in the error.
xstd::Result<SpeakerRole> from_str(std::type_identity<SpeakerRole>, std::string_view text) {
  if (text == "User") return SpeakerRole::User;
  if (text == "Assistant") return SpeakerRole::Assistant;
  return xstd::fail("unknown role {}", xstd::debug_quoted(text));
}

struct Rows {
  xdb::Row written;     // every column set, provider_message_id all digits
  xdb::Row empty;       // NULL wherever allowed, role ""
  xdb::Row lower_case;  // role "assistant", without provider_message_id selected
  // Only the name was inserted, so is_temporary is NULL here.
  xdb::Row conversation;
};

// Rows of a migrated database, written the way the program writes them.
Rows read_rows(Fixture& f) {
  return f.run(call_owned([&f]() -> Future<Rows> {
    xdb::ConnectOptions options{.path = f.home.temp.path() / "rows.sqlite", .create_if_missing = true};
    auto connection = ok(co_await xdb::Connection::open(options));
    // migrate takes over the connection it is given, so the inserts and reads below need one of
    // their own on the same file.
    auto migrating = ok(co_await xdb::Connection::open(options));
    ok(co_await xdb::migrate(chat_db::migrations(), std::move(migrating)));
    std::vector<xdb::Statement> inserts;
    // The order matters: the thread refers to conversation 1 and the messages to thread 1, the ids
    // the first rows of new tables receive.
    for (auto& statement : {
             xdb::Statement(R"(INSERT INTO "conversations" ("name") VALUES (?))").bind("talk"),
             xdb::Statement(R"(INSERT INTO "threads" ("conversation_id") VALUES (1))"),
             xdb::Statement(R"(INSERT INTO "messages" ("thread_id", "role", "content", "is_pinned", "provider_message_id") VALUES (1, ?, ?, TRUE, ?))")
                 .bind("User")
                 .bind("[]")
                 .bind("12345"),
             xdb::Statement(R"(INSERT INTO "messages" ("thread_id", "role") VALUES (1, ''))"),
             xdb::Statement(R"(INSERT INTO "messages" ("thread_id", "role") VALUES (1, 'assistant'))"),
         }) {
      // Elements of an initializer list are const and cannot be moved from, so the statements are
      // copied into a vector, from which execute then takes each by move.
      inserts.push_back(statement);
    }
    for (auto& statement : inserts) ok(co_await connection.execute(std::move(statement)));
    const char* all = R"(SELECT "id", "role", "content", "is_pinned", "provider_message_id" FROM "messages" WHERE "id" = ?)";
    // Ids follow the order of the inserts: 1 is the full message, 2 the one with the empty role, 3
    // the lower-case one.
    auto written = ok(co_await connection.fetch_one(xdb::Statement(all).bind(1)));
    auto empty = ok(co_await connection.fetch_one(xdb::Statement(all).bind(2)));
    // Leaving provider_message_id out of this SELECT is what the "unselected" case depends on.
    auto lower_case =
        ok(co_await connection.fetch_one(xdb::Statement(R"(SELECT "id", "role" FROM "messages" WHERE "id" = 3)")));
    auto conversation =
        ok(co_await connection.fetch_one(xdb::Statement(R"(SELECT "id", "is_temporary" FROM "conversations")")));
    co_return Rows{std::move(written), std::move(empty), std::move(lower_case), std::move(conversation)};
  }));
}

// Text is put in quotes, so an empty string prints as two quote marks and cannot be taken for
// "none". A further value type needs a branch of its own here.
template <typename T>
std::string shown(const std::optional<T>& value) {
  if (!value) return "none";
  if constexpr (std::is_same_v<T, std::string>) return "\"" + *value + "\"";
  if constexpr (std::is_same_v<T, bool>) return *value ? "true" : "false";
  if constexpr (std::is_same_v<T, SpeakerRole>) return *value == SpeakerRole::User ? "User" : "Assistant";
  if constexpr (std::is_same_v<T, std::int64_t>) return std::to_string(*value);
}
// An error prints its message and then its root cause. With a single layer both are the same text,
// so an unknown role appears twice in the expected strings; a failed read shows the column as
// context first and the cause after it.
template <typename T>
std::string shown(const xstd::Result<T>& result) {
  if (!result) return "error: " + result.error().message() + ": " + result.error().root_cause();
  // When T is itself an optional it is passed on as it is, so a NULL read as optional<bool> prints
  // "none". Other values are wrapped first to reach the same overload.
  if constexpr (requires { result->has_value(); }) {
    return shown(*result);
  } else {
    return shown(std::optional<T>(*result));
  }
}

TEST(RowAccess, DecodesByIdentifierWithTheStoredClassInMind) {
  Fixture f;
  const Rows rows = read_rows(f);
  struct Case {
    const char* label;
    std::function<std::string()> read;
    const char* expected;
  };
  // try_get_iden turns NULL into an empty string or false, but gives nothing both for an
  // unselected column and for a stored class that does not fit. get_iden reports that misfit as an
  // error, as the two "INTEGER as text" cases show for the id 12345.
  const Case cases[] = {
      {"NULL text", [&] { return shown(try_get_iden<std::string>(rows.empty, xsql::Messages::Content)); }, "\"\""},
      {"NULL flag", [&] { return shown(try_get_iden<bool>(rows.empty, xsql::Messages::IsPinned)); }, "false"},
      {"stored flag", [&] { return shown(try_get_iden<bool>(rows.written, xsql::Messages::IsPinned)); }, "true"},
      {"NULL id as text", [&] { return shown(try_get_iden<std::string>(rows.empty, xsql::Messages::ProviderMessageId)); },
       "\"\""},
      {"unselected", [&] { return shown(try_get_iden<std::string>(rows.lower_case, xsql::Messages::ProviderMessageId)); },
       "none"},
      // The column has numeric affinity: an id made of digits is stored as INTEGER.
      {"INTEGER as text", [&] { return shown(try_get_iden<std::string>(rows.written, xsql::Messages::ProviderMessageId)); },
       "none"},
      {"INTEGER as text, required",
       [&] { return shown(get_iden<std::string>(rows.written, xsql::Messages::ProviderMessageId)); },
       "error: reading messages.provider_message_id: INTEGER where TEXT is expected"},
      {"id", [&] { return shown(get_iden<std::int64_t>(rows.written, xsql::Messages::Id)); }, "1"},
      {"NULL optional flag",
       [&] { return shown(get_iden<std::optional<bool>>(rows.conversation, Conversations::IsTemporary)); }, "none"},
      {"role", [&] { return shown(get_iden_from_str<SpeakerRole>(rows.written, xsql::Messages::Role)); }, "User"},
      {"role in lower case", [&] { return shown(get_iden_from_str<SpeakerRole>(rows.lower_case, xsql::Messages::Role)); },
       "error: unknown role \"assistant\": unknown role \"assistant\""},
      {"empty role", [&] { return shown(get_iden_from_str<SpeakerRole>(rows.empty, xsql::Messages::Role)); },
       "error: unknown role \"\": unknown role \"\""},
      {"role read from an INTEGER", [&] { return shown(get_iden_from_str<SpeakerRole>(rows.written, xsql::Messages::ProviderMessageId)); },
       "error: reading messages.provider_message_id: INTEGER where TEXT is expected"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(), c.expected) << c.label;
}

TEST(RowAccessDeathTest, ReadingAColumnTheStatementDidNotSelectIsAFaultOfTheStatement) {
  // The row is built by hand from one column name and one value, so the test needs no database.
  // Asking it for content ends the process in get_iden, where try_get_iden would have returned
  // nothing.
  const xdb::Row row(std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"id"}),
                       {xdb::Value(std::int64_t{1})});
  EXPECT_DEATH((void)get_iden<std::string>(row, xsql::Messages::Content), "the statement does not select messages.content");
}

// All values in one call must have the same identifier type, so a column of another table in the
// list does not compile.
template <xsql::Iden E>
std::string names(std::initializer_list<E> values) {
  std::string joined;
  for (const auto value : values) joined += std::string(joined.empty() ? "" : " ") + std::string(name(value));
  return joined;
}

// Table is an identifier like the columns, so each expected string starts with the table's name. A
// renamed column has to be changed here as well.
TEST(Identifiers, RenderTheirTablesAndColumns) {
  using xsql::Prompts;
  using xsql::Threads;
  using C = Conversations;
  using T = Threads;
  using M = xsql::Messages;
  using P = Prompts;
  EXPECT_EQ(names({C::Table, C::Id, C::Name, C::ProviderId, C::IsPinned, C::IsTemporary, C::IsWebSearchEnabled,
                   C::UpdatedAt, C::CreatedAt}),
            "conversations id name provider_id is_pinned is_temporary is_web_search_enabled updated_at created_at");
  EXPECT_EQ(names({T::Table, T::Id, T::ConversationId, T::ProviderId, T::ModelId, T::MessageContextLimit,
                   T::OutputTokenLimit, T::Temperature, T::PresencePenalty, T::FrequencyPenalty, T::TopP, T::TopK,
                   T::SystemPrompt, T::ReasoningEffort, T::UpdatedAt, T::CreatedAt}),
            "threads id conversation_id provider_id model_id message_context_limit output_token_limit temperature "
            "presence_penalty frequency_penalty top_p top_k system_prompt reasoning_effort updated_at created_at");
  EXPECT_EQ(names({M::Table, M::Id, M::ThreadId, M::Role, M::Content, M::IsPinned, M::ProviderMessageId, M::UpdatedAt,
                   M::CreatedAt}),
            "messages id thread_id role content is_pinned provider_message_id updated_at created_at");
  EXPECT_EQ(names({P::Table, P::Id, P::Name, P::Content, P::UpdatedAt, P::CreatedAt}),
            "prompts id name content updated_at created_at");
  // quoted gives the column alone, while qualified puts the quoted table in front of it.
  EXPECT_EQ(xsql::quoted(M::ProviderMessageId), "\"provider_message_id\"");
  EXPECT_EQ(xsql::qualified(P::Id), "\"prompts\".\"id\"");
}

}  // namespace
}  // namespace lomira_ai_chat::tests
