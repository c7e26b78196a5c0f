/*
 * Runs the conversation and prompt statements against a migrated, seeded SQLite database and
 * compares what they return with rows whose ids are known in advance. Each database test opens its
 * own database through a fixture, does its writes in one coroutine on a single connection or
 * transaction, and hands the results back to be checked outside it. Expected ids follow from
 * insertion order: conversations start at 1, while prompts continue after the 218 seeded ones.
 * Some rows are changed with raw SQL to reach states the statement functions do not write
 * themselves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/prompt.h"
#include "support.h"
#include "xdb/connection.h"

namespace lomira_ai_chat::tests {
namespace {

using ::testing::ElementsAre;
using chat_db::MAIN_DB;

// Every one is listed, the oldest of 1,200 too: a long-time user's history
// is all reachable.
TEST(ConversationStatements, PreviewsAreEveryNotTemporaryNewestFirstAndTemporaryIdsAreTheTrueRows) {
  Fixture f;
  f.init_main_db();
  struct Seen {
    std::vector<xmodels::ConversationPreview> previews;
    std::vector<std::int64_t> temporary;
  };
  const auto seen = f.run(call_owned([]() -> Future<Seen> {
    auto transaction = ok(co_await MAIN_DB.begin());
    // These take ids 1 to 1200, so the special rows created after them are 1201, 1202 and 1203.
    for (int i = 0; i < 1200; ++i) {
      ok(co_await chat_db::create_conversation(transaction, std::nullopt, std::nullopt, std::nullopt));
    }
    // 1201: temporary; 1202: a flag another program stored as FALSE; 1203: named over three lines.
    ok(co_await chat_db::create_conversation(transaction, xstd::SharedString("p"), true, std::nullopt));
    const auto kept = ok(co_await chat_db::create_conversation(transaction, std::nullopt, std::nullopt, true));
    // Raw SQL is needed here because the flag update stores false as NULL. The row must hold a
    // real 0 to show that the listing treats it as not temporary.
    ok(co_await transaction.execute(
        xdb::Statement(R"(UPDATE "conversations" SET "is_temporary" = FALSE WHERE "id" = ?)").bind(kept)));
    const auto named = ok(co_await chat_db::create_conversation(transaction, xstd::SharedString("openai"), std::nullopt,
                                                            std::nullopt));
    ok(co_await chat_db::update_conversation_name(transaction, named, "a\nb\r\nc"));
    // The two reads below take no connection of their own from here, so the rows must be committed
    // before another connection can see them.
    ok(co_await std::move(transaction).commit());
    Seen seen;
    seen.previews = ok(co_await chat_db::read_conversation_previews());
    seen.temporary = ok(co_await chat_db::read_temporary_conversation_ids());
    co_return seen;
  }));

  // 1,203 rows were created and only 1201 is temporary, which leaves 1,202.
  ASSERT_EQ(seen.previews.size(), 1202u);
  // The name was stored as a, LF, b, CR, LF, c. The preview drops both line feeds and keeps the
  // carriage return, giving a, b, CR, c.
  const xmodels::ConversationPreview named{
      .id = 1203, .name = xstd::SharedString("ab\rc"), .provider_id = xstd::SharedString("openai"),
      .is_pinned = std::nullopt,
      .is_temporary = std::nullopt,
      .is_web_search_enabled = std::nullopt,
      .score = 0};
  EXPECT_EQ(seen.previews[0], named);
  EXPECT_EQ(seen.previews[1].id, 1202);
  // A stored FALSE comes back as false, not as an absent value, yet the row is still listed among
  // those that are not temporary.
  EXPECT_EQ(seen.previews[1].is_temporary, false);
  EXPECT_EQ(seen.previews[1].is_web_search_enabled, true);
  // The step from 1202 to 1200 is where the temporary row 1201 is left out.
  EXPECT_EQ(seen.previews[2].id, 1200);
  EXPECT_EQ(seen.previews.back().id, 1);
  EXPECT_EQ(seen.previews[2].name, std::nullopt);
  // In this raw string the carriage return is a backslash and an r, so the debug form has to
  // escape it. The web search flag and the score do not appear in that form.
  EXPECT_EQ(fmt::format("{:?}", named),
            R"(Conversation { id: 1203, name: Some("ab\rc"), provider_id: Some("openai"), is_temporary: None, )"
            R"(is_pinned: None })");
  EXPECT_THAT(seen.temporary, ElementsAre(1201));
}

// A name from outside (a title a model gave) shows in debug forms, and so in
// logs, by its first characters.
TEST(ConversationStatements, TheDebugFormShowsALongNameByItsFirstCharacters) {
  // The name is 1,048,576 characters long; the form below keeps 96 of them and then adds three
  // dots inside the quotes.
  const xmodels::ConversationPreview named{.id = 7, .name = xstd::SharedString(std::string(1 << 20, 'x')), .score = 0};
  EXPECT_EQ(fmt::format("{:?}", named), R"(Conversation { id: 7, name: Some(")" + std::string(96, 'x') +
                                            R"(..."), provider_id: None, is_temporary: None, is_pinned: None })");
}

TEST(ConversationStatements, FlagsAreStoredAsTrueOrNullAndTextsRoundTripByteForByte) {
  Fixture f;
  f.init_main_db();
  // The NUL is appended as a single character because a string literal converted to std::string
  // would end at it. The text also mixes both quote kinds, backslashes, a four-byte emoji and SQL,
  // so a name pasted into a statement instead of bound would show.
  const std::string nasty = std::string("O'Brien \"quoted\" \\back\\ ") + '\0' + " nul, emoji \xF0\x9F\x98\x80, '); DROP TABLE conversations; --";
  const std::string long_name(1 << 20, 'x');
  struct Seen {
    std::vector<std::string> flags;
    std::vector<std::string> names;
  };
  const auto seen = f.run(call_owned([&]() -> Future<Seen> {
    auto connection = ok(co_await MAIN_DB.acquire());
    // Row a starts with both flags false and row b with both true, so the updates below move flags
    // in both directions.
    const auto a = ok(co_await chat_db::create_conversation(connection, std::nullopt, false, false));
    const auto b = ok(co_await chat_db::create_conversation(connection, std::nullopt, true, true));
    ok(co_await chat_db::update_conversation_is_pinned(connection, a, true));
    ok(co_await chat_db::update_conversation_is_pinned(connection, b, true));
    ok(co_await chat_db::update_conversation_is_pinned(connection, b, false));
    ok(co_await chat_db::update_conversation_is_temporary(connection, b, false));
    ok(co_await chat_db::update_conversation_is_web_search_enabled(connection, a, true));
    ok(co_await chat_db::update_conversation_is_web_search_enabled(connection, b, false));
    ok(co_await chat_db::update_conversation_provider_id(connection, a, xstd::SharedString("ollama")));
    ok(co_await chat_db::update_conversation_name(connection, a, nasty));
    ok(co_await chat_db::update_conversation_name(connection, b, long_name));
    // An update that matches no row still counts as success, and the check for two names further
    // down shows that it adds none.
    ok(co_await chat_db::update_conversation_name(connection, 999, "no such row"));
    Seen seen;
    // quote() turns NULL into the text NULL. Without it, joining with || would make the whole line
    // NULL as soon as one column was.
    seen.flags = co_await column(
        connection,
        R"(SELECT quote("is_pinned") || ' ' || quote("is_temporary") || ' ' || quote("is_web_search_enabled") || ' ' || quote("provider_id") FROM "conversations" ORDER BY "id")");
    seen.names = co_await column(connection, R"(SELECT "name" FROM "conversations" ORDER BY "id")");
    co_return seen;
  }));

  // Row a ends pinned, with web search on and its temporary flag never set. Row b had each flag
  // set and then cleared, and the cleared flags are NULL, not 0.
  EXPECT_THAT(seen.flags, ElementsAre("1 NULL 1 'ollama'", "NULL NULL NULL NULL"));
  ASSERT_EQ(seen.names.size(), 2u);
  EXPECT_EQ(seen.names[0], nasty);
  EXPECT_EQ(seen.names[1], long_name);
}

TEST(PromptStatements, CreateUpdateAndDeleteAreSeenByTheNextRead) {
  Fixture f;
  f.init_main_db();
  const auto prompts = f.run(call_owned([]() -> Future<std::vector<xmodels::Prompt>> {
    auto connection = ok(co_await MAIN_DB.acquire());
    const auto created = ok(co_await chat_db::create_prompt(connection, "It's new", "Say \"hi\""));
    // The seeds hold ids 1 to 218, so the first prompt created is 219. EXPECT is used because
    // ASSERT contains a plain return, which a coroutine does not allow.
    EXPECT_EQ(created, 219);
    ok(co_await chat_db::update_prompt(connection, 2, "", "edited"));
    ok(co_await chat_db::delete_prompt(connection, 1));
    // This leaves a NULL name and a blob content, two values the prompt functions above are not
    // given.
    ok(co_await connection.execute(xdb::Statement(R"(UPDATE "prompts" SET "name" = NULL, "content" = x'00ff' WHERE "id" = 3)")));
    co_return ok(co_await chat_db::read_prompts());
  }));

  // 218 seeds plus one created minus one deleted is 218 again, with id 2 now first.
  ASSERT_EQ(prompts.size(), 218u);
  EXPECT_EQ(prompts[0], (xmodels::Prompt{.id = 2, .name = "", .content = "edited", .score = 0}));
  // NULL and a value of another class read as the empty text.
  EXPECT_EQ(prompts[1], (xmodels::Prompt{.id = 3, .name = "", .content = "", .score = 0}));
  EXPECT_EQ(prompts.back(), (xmodels::Prompt{.id = 219, .name = "It's new", .content = "Say \"hi\"", .score = 0}));
  EXPECT_EQ(fmt::format("{:?}", prompts.back()), R"(Prompt { id: 219, name: "It's new", content: "Say \"hi\"", score: 0 })");
}

}  // namespace
}  // namespace lomira_ai_chat::tests
