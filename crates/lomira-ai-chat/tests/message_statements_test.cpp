/*
 * Checks how messages are written to and read from the messages table, down to the storage class
 * of single columns. Each test prepares a fresh main database, then runs one coroutine that
 * acquires a connection, creates threads, performs the writes and hands back what was read; most
 * comparisons follow outside it. Some results are read as Message values and others as raw SQL
 * text, because reading into a Message hides differences such as NULL against false. The ids in
 * the tests rely on numbering that starts at 1 in an empty database.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/api/content.h"
#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "support.h"
#include "xdb/connection.h"

namespace lomira_ai_chat::tests {
namespace {

using ai::api::Content;
using ai::api::Role;
using ::testing::ElementsAre;
using chat_db::MAIN_DB;
using xmodels::Message;

// A conversation with `threads` threads, on `connection`.
Future<void> conversation_with_threads(const xdb::Queries& connection, int threads) {
  // The new conversation's id is passed on to the threads, whereas the tests address threads by
  // the literal ids 1 and 2. This helper should therefore run once, on an empty database.
  const auto conversation = ok(co_await chat_db::create_conversation(connection, std::nullopt, std::nullopt, std::nullopt));
  const xmodels::TransientThread blank;
  for (int i = 0; i < threads; ++i) ok(co_await chat_db::create_thread(connection, conversation, blank));
}

// Thread 1's messages, as opening its conversation reads them.
Future<std::vector<Message>> first_thread_messages(const xdb::Queries& connection) {
  // Reading takes two steps that can fail separately: the query fetches raw rows, then
  // message_from_row turns each into a Message. The tests index the result by insertion order.
  auto rows = ok(co_await chat_db::read_message_rows_of_thread(connection, 1));
  std::vector<Message> messages;
  for (auto& row : rows) messages.push_back(ok(xmodels::message_from_row(std::move(row))));
  co_return messages;
}

// The text of a text content, or "<parts>".
std::string text_of(const std::optional<Content>& content) {
  // A marker for missing content keeps it distinct from an empty text, which comes back as "".
  if (!content) return "<none>";
  if (const auto* text = std::get_if<xstd::SharedString>(&content->form())) return std::string(*text);
  return "<parts>";
}

TEST(MessageStatements, RowsReadIntoMessagesWhateverTheColumnsHold) {
  Fixture f;
  f.init_main_db();
  // The first three fields go into the INSERT as they stand, so each must be a complete SQL
  // expression, quotes included. That lets a case choose the storage class too, such as a number
  // or a blob.
  struct Case {
    const char* role;
    const char* content;              // SQL literal
    const char* provider_message_id;  // SQL literal
    // Only the exact text 'Assistant' gives the assistant role in these cases; the lower-case
    // spelling and the empty text both read as User.
    Role read_role;
    std::string read_content;
    std::optional<std::string> read_provider_message_id;
  };
  // Content that parses as a JSON string loses its quotes, an array of parts becomes parts, and
  // other text is kept whole: '"trailing" x' stays as it is because something follows the closing
  // quote. A provider id is turned into text whatever its storage class, so the number 12345 reads
  // "12345" and the blob x'303037' reads "007".
  const std::vector<Case> cases = {
      // A NULL is no value, not an empty one: no content (a cleared reply)
      // is not the empty text, no provider id not the empty id.
      {"'User'", "NULL", "NULL", Role::User, "<none>", std::nullopt},
      {"'Assistant'", "'not JSON at all'", "'msg_01'", Role::Assistant, "not JSON at all", "msg_01"},
      {"'assistant'", R"('"a JSON string"')", "12345", Role::User, "a JSON string", "12345"},
      {"''", R"('[{"type":"text","text":"hi"}]')", "3.5", Role::User, "<parts>", "3.5"},
      {"'User'", R"('"trailing" x')", "x'303037'", Role::User, R"("trailing" x)", "007"},
      // Escapes are the JSON reader's; a quote or a raw control character
      // inside makes the text no JSON string.
      {"'User'", R"('"tab\t \"quoted\" \u00e9"')", "NULL", Role::User, "tab\t \"quoted\" \u00e9", std::nullopt},
      {"'User'", R"('"a"b"')", "NULL", Role::User, R"("a"b")", std::nullopt},
      {"'User'", R"('"a' || char(9) || 'b"')", "NULL", Role::User, "\"a\tb\"", std::nullopt},
      // Stored empty values stay empty.
      {"'User'", R"('""')", "x''", Role::User, "", ""},
      // A content of another storage class, or text that is no UTF-8 (a
      // file written by another program), is no content.
      {"'User'", "x'226869'", "NULL", Role::User, "<none>", std::nullopt},
      {"'User'", "CAST(x'2280' AS TEXT)", "NULL", Role::User, "<none>", std::nullopt},
  };
  // A lambda coroutine reaches its captures through the lambda object, which must outlive each
  // suspension. The lambda is therefore handed to call_owned instead of being called in place as a
  // temporary.
  const auto messages = f.run(call_owned([&]() -> Future<std::vector<Message>> {
    auto connection = ok(co_await MAIN_DB.acquire());
    co_await conversation_with_threads(connection, 1);
    for (const Case& c : cases) {
      // Raw SQL stands in for create_message here, because that function takes a Role and a
      // Content and could not produce malformed columns.
      ok(co_await connection.execute(xdb::Statement(
          fmt::format(R"(INSERT INTO "messages" ("thread_id", "role", "content", "provider_message_id") )"
                      R"(VALUES (1, {}, {}, {}))",
                      c.role, c.content, c.provider_message_id))));
    }
    co_return co_await first_thread_messages(connection);
  }));

  // The loop below indexes both vectors together, so a wrong row count has to end the test first.
  ASSERT_EQ(messages.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.content);
    // The cases are inserted in order, so case 0 becomes message 1, case 1 message 2 and so on.
    EXPECT_EQ(messages[i].id, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(messages[i].thread_id, 1);
    EXPECT_EQ(messages[i].role, c.read_role);
    EXPECT_EQ(text_of(messages[i].content), c.read_content);
    EXPECT_EQ(messages[i].provider_message_id, c.read_provider_message_id);
    // The INSERT leaves the flag out, and a missing flag reads as false.
    EXPECT_EQ(messages[i].is_pinned, false);
    EXPECT_EQ(messages[i].async_status, xmodels::AsyncStatus::Ready);
  }
  // The second case is used because it has both a provider id and plain text, so the debug form
  // shows an optional value in each of those fields.
  EXPECT_EQ(fmt::format("{:?}", messages[1]),
            R"(Message { id: 2, thread_id: 1, role: Assistant, provider_message_id: Some("msg_01"), )"
            R"(content: Some(Text("not JSON at all")), is_pinned: Some(false), async_status: Ready })");
}

TEST(MessageStatements, WritesStoreEveryValueExactlyAndNoFlagAsFalse) {
  Fixture f;
  f.init_main_db();
  // The NUL is appended as a separate char, since a string built from a literal would end at it.
  // Quotes, backslashes and a four-byte emoji cover escaping in both SQL and JSON.
  const std::string nasty = std::string("O'Brien \"quoted\" \\back\\ ") + '\0' + " nul, emoji \xF0\x9F\x98\x80";
  // The shift gives 1,048,576 bytes, enough to show that a long text comes back uncut.
  const std::string megabyte(1 << 20, 'y');
  // The first three would change if they were ever stored as numbers: 007 would become 7 and
  // 3.0e+5 would become 300000.0.
  const std::vector<std::string> provider_ids = {"12345", "007", "3.0e+5", "msg_01", nasty};
  struct Seen {
    std::vector<Message> messages;
    std::vector<std::string> stored;
  };
  const auto seen = f.run(call_owned([&]() -> Future<Seen> {
    auto connection = ok(co_await MAIN_DB.acquire());
    co_await conversation_with_threads(connection, 1);
    for (const auto& id : provider_ids) {
      // The entry with the awkward id carries the megabyte of text, and the others repeat their id
      // as content, so number-like content is covered as well.
      const std::optional<Content> content = Content(xstd::SharedString(id == nasty ? megabyte : id));
      const auto message = ok(co_await chat_db::create_message(connection, 1, Role::Assistant, content));
      ok(co_await chat_db::update_message_provider_message_id(connection, message, xstd::SharedString(id)));
    }
    const std::optional<Content> parts =
        ai::api::content_from_parts({ai::api::Text{xstd::SharedString(nasty)},
                                     ai::api::Link{"https://a.example/?q='x'", xstd::SharedString(nasty)}});
    const auto last = ok(co_await chat_db::create_message(connection, 1, Role::User, parts));
    // Setting the flag and clearing it again shows that false is written as NULL and not as 0.
    ok(co_await chat_db::update_message_is_pinned(connection, last, true));
    ok(co_await chat_db::update_message_is_pinned(connection, last, false));
    ok(co_await chat_db::update_message_provider_message_id(connection, last, std::nullopt));
    // No message 99 exists. The update matches no row and still succeeds, so success does not
    // prove that a message was changed.
    ok(co_await chat_db::update_message_provider_message_id(connection, 99, xstd::SharedString("none")));
    Seen seen;
    // typeof tells a blob from text, which reading into a Message would not show. quote is needed
    // because joining a bare NULL with || would turn the whole result into NULL.
    seen.stored = co_await column(
        connection, R"(SELECT typeof("provider_message_id") || ' ' || quote("is_pinned") || ' ' || "role" )"
                    R"(FROM "messages" ORDER BY "id")");
    seen.messages = co_await first_thread_messages(connection);
    co_return seen;
  }));

  // Provider ids are stored as blobs, which SQLite never converts to a column's preferred type;
  // that is how "007" keeps its zeros. The last row had its id cleared, so its type is null.
  EXPECT_THAT(seen.stored, ElementsAre("blob NULL Assistant", "blob NULL Assistant", "blob NULL Assistant",
                                       "blob NULL Assistant", "blob NULL Assistant", "null NULL User"));
  ASSERT_EQ(seen.messages.size(), 6u);
  for (std::size_t i = 0; i < provider_ids.size(); ++i) {
    EXPECT_EQ(seen.messages[i].provider_message_id, provider_ids[i]);
  }
  EXPECT_EQ(text_of(seen.messages[0].content), "12345");
  // Index 4 is the reply whose provider id was the awkward string, the one given the megabyte as
  // content.
  EXPECT_EQ(text_of(seen.messages[4].content), megabyte);
  // Index 5 is the message made of parts. Both the text part and the link's content must return
  // the string with its NUL intact.
  const auto& parts = std::get<Content::Parts>(seen.messages[5].content->form());
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(std::string(std::get<ai::api::Text>(parts[0]).text), nasty);
  EXPECT_EQ(std::string(std::get<ai::api::Link>(parts[1]).content), nasty);
  EXPECT_EQ(seen.messages[5].provider_message_id, std::nullopt);
}

TEST(MessageStatements, ContentThatCannotBeStoredFailsBothWritesAndChangesNothing) {
  Fixture f;
  f.init_main_db();
  const auto stored = f.run(call_owned([]() -> Future<std::vector<std::string>> {
    auto connection = ok(co_await MAIN_DB.acquire());
    co_await conversation_with_threads(connection, 1);
    const std::optional<Content> reply = Content(xstd::SharedString("kept"));
    const auto message = ok(co_await chat_db::create_message(connection, 1, Role::Assistant, reply));
    // A single part that cannot be serialized makes the whole content fail, even though the text
    // beside it could be stored.
    const std::optional<Content> image =
        ai::api::content_from_parts({ai::api::Text{"Here it is"}, ai::api::Base64File{"iVBORw0KGgo="}});
    auto created = co_await chat_db::create_message(connection, 1, Role::Assistant, image);
    auto updated = co_await chat_db::update_message_content(connection, message, image);
    // EXPECT is used instead of ASSERT because ASSERT leaves through a plain return, which a
    // coroutine does not allow. The if below then keeps error() from being called on a success.
    EXPECT_FALSE(created.has_value());
    if (!created) {
      EXPECT_THAT(created.error().message(), ::testing::HasSubstr("Base64File cannot be serialized"));
    }
    EXPECT_FALSE(updated.has_value());
    if (!updated) {
      EXPECT_THAT(updated.error().message(), ::testing::HasSubstr("Base64File cannot be serialized"));
    }
    co_return co_await column(connection, R"(SELECT "content" FROM "messages")");
  }));
  // One row means that the failed create inserted nothing, and the old text means that the failed
  // update left it alone. The quotes belong to the value, as text is stored as a JSON string.
  EXPECT_THAT(stored, ElementsAre(R"("kept")"));
}

TEST(MessageStatements, AReplyIsWrittenWithItsProviderIdInOneStatementOrNotAtAll) {
  Fixture f;
  f.init_main_db();
  const auto rows = f.run(call_owned([]() -> Future<std::vector<std::string>> {
    auto connection = ok(co_await MAIN_DB.acquire());
    co_await conversation_with_threads(connection, 1);
    const std::optional<Content> none;
    // The reply's row exists before its content does; update_message_reply fills it in later.
    const auto message = ok(co_await chat_db::create_message(connection, 1, Role::Assistant, none));
    // coalesce spells out NULL, since joining with a real NULL would make the whole row NULL. The
    // cast turns the provider id from a blob into readable text.
    const std::string row = R"(SELECT coalesce("content", 'NULL') || ' | ' || )"
                            R"(coalesce(CAST("provider_message_id" AS TEXT), 'NULL') FROM "messages")";
    std::vector<std::string> seen;
    ok(co_await chat_db::update_message_reply(connection, message, Content(xstd::SharedString("Hello")),
                                              xstd::SharedString("resp_1")));
    auto first = co_await column(connection, row);
    seen.push_back(first.at(0));
    // A content that cannot be stored leaves both columns as they were.
    const std::optional<Content> image = ai::api::content_from_parts({ai::api::Base64File{"iVBORw0KGgo="}});
    // The provider id could be stored on its own. Still finding resp_1 afterwards shows that the
    // two values are not written separately.
    auto refused = co_await chat_db::update_message_reply(connection, message, image, xstd::SharedString("resp_2"));
    EXPECT_FALSE(refused.has_value());
    auto second = co_await column(connection, row);
    seen.push_back(second.at(0));
    // Passing no content and no id clears both columns, so nullopt here means erase and not leave
    // unchanged.
    ok(co_await chat_db::update_message_reply(connection, message, std::nullopt, std::nullopt));
    auto third = co_await column(connection, row);
    seen.push_back(third.at(0));
    co_return seen;
  }));
  EXPECT_THAT(rows, ElementsAre(R"("Hello" | resp_1)", R"("Hello" | resp_1)", "NULL | NULL"));
}

TEST(MessageStatements, BookmarksAreReadOldestFirstWithoutTheirProviderIds) {
  Fixture f;
  f.init_main_db();
  const auto pinned = f.run(call_owned([]() -> Future<std::vector<Message>> {
    auto connection = ok(co_await MAIN_DB.acquire());
    co_await conversation_with_threads(connection, 2);
    const std::optional<Content> none;
    // The remainder alternates the threads: messages 1, 3 and 5 go to thread 1, and 2, 4 and 6 to
    // thread 2. Bookmarks must be gathered across both.
    for (int i = 0; i < 6; ++i) {
      const auto id = ok(co_await chat_db::create_message(connection, 1 + i % 2, Role::User, none));
      ok(co_await chat_db::update_message_provider_message_id(connection, id, xstd::SharedString("p")));
    }
    // The pinning order 5, 2, 4, 1 differs from the id order, so a list sorted by time of pinning
    // would fail the final check.
    for (const std::int64_t id : {5, 2, 4, 1}) ok(co_await chat_db::update_message_is_pinned(connection, id, true));
    ok(co_await chat_db::update_message_is_pinned(connection, 4, false));
    // Of the pinned 5, 2, 4 and 1, message 4 was just unpinned and message 1 is deleted here,
    // which leaves 2 and 5.
    ok(co_await chat_db::delete_message(connection, 1));
    co_return ok(co_await chat_db::read_pinned_messages());
  }));
  std::vector<std::int64_t> ids;
  for (const auto& message : pinned) {
    ids.push_back(message.id);
    // Each message was given the provider id "p" above, so its absence shows that this query does
    // not read it. Code that needs the id must take it from another read.
    EXPECT_EQ(message.provider_message_id, std::nullopt);
    EXPECT_EQ(message.is_pinned, true);
    // Stored without content: read as none.
    EXPECT_EQ(text_of(message.content), "<none>");
  }
  EXPECT_THAT(ids, ElementsAre(2, 5));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
