/*
 * Guards the upgrade path of the chat database: the migration list must stay as recorded, a
 * reopened file must not be migrated twice, an older file must receive the remaining steps, and a
 * record that contradicts the list must stop the opening. The later tests open a file in a
 * temporary directory through open_and_migrate, close its connection and pool, and open the same
 * path again. What the first opening recorded in _xdb_migrations decides what the second one does.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "lomira_ai_chat/chat_db/migrate.h"
#include "support.h"
#include "xdb/init.h"
#include "xdb/migrate.h"
#include "xdb/migration.h"
#include "xstd/co_try.h"

namespace lomira_ai_chat::tests {
namespace {

// The width of two keeps leading zeros: the byte 0x0e gives "0e" and not "e". Without it the text
// could not be compared with the constants below.
std::string hex(const xdb::Checksum& checksum) {
  std::string text;
  for (const auto byte : checksum) text += fmt::format("{:02x}", byte);
  return text;
}

// A released database records these checksums: a statement of the list, or
// a seed prompt, that changes would lock every user out of their history.
TEST(Migrations, KeepTheirVersionsDescriptionsAndChecksums) {
  struct Pinned {
    std::int64_t version;
    const char* description;
    const char* checksum;
  };
  // The entries stand in list order and are compared by index. A new migration needs a new entry
  // at the end, while the existing ones have to stay untouched.
  const Pinned pinned[] = {
      {0, "Create conversations table",
       "7cdda3075a624f2a1c3af199b43290f9f3cecca36ef177dc56c30155a398d5b37a2392432c922e8623c7b46ec987f177"},
      {1, "Create threads table",
       "0e888782be51b10377f3a2cf198634f918bd87b5d15a1465aadd5789b50be05ce2fa63d7e04a5533539c511f2dd235a1"},
      {2, "Create messages table",
       "4eb4a49a5cfca423b2fb3c34f14388a16c66a24466374745a4b8aa581e7c91c9c3900f30d336772073d3feda254477c5"},
      {3, "Create thread message context limit column",
       "392f4ca0c0d2be12c0b1d02ebd010147ffef58b073a8345bd1e9df974ae1a199abd60b315a7f25fc2ea190c0eb4e8d2b"},
      {4, "Create thread output token limit column",
       "602c80905746dc05cb1e934b4ee6807756e13bde2542b4770d13208131fc7e625f6d3ee059c87e5f697b21e89e38ab92"},
      {5, "Create thread temperature column",
       "b414e661e0aff85d6d619cf3ac371b637aa86dbdf931e4324965edff360f413dc7106e7058f129377724ac4d3bdba121"},
      {6, "Create thread presence penalty column",
       "96196aab21857a73334f410a443753518ba97dbfdb5e3037058f7e1dd141fbd421fb8a9529ed3ff40185618eead5a416"},
      {7, "Create thread frequency penalty column",
       "33b03cfd2989a209d10544e11f1518ffe10ad15b2249d0db15792014f3437df7e4fccddee2931abbfa42f5b0b3b8800f"},
      {8, "Create thread top p column",
       "b6639dba9cbd52a26a034302ce60f9023d38e8699d2a902140fba4214a04e26aac7f5b68c0cea4b773d16e941b4d9c29"},
      {9, "Create thread top k column",
       "4101b3527ec1e4a7dabcdda3a004bccd2f68806c3d8d68298d66be7dbfa82002b3b7f7137fa0036d98d701befbc3fb4b"},
      {10, "Create thread conversation id index",
       "758c8f2a589beab3561bc9b57bcbb49d81cabb7e88177705973cea91baad118ad0150ed3d2887df766ee7adbfc9b05af"},
      {11, "Create message thread id index",
       "75b99373cc3e577f1370631f71fdc5d7fd6dd631a6a2436d8eee50b22721a7829aed43081a2a890c0cb6609c3ff185ea"},
      {12, "Create prompts table",
       "bb076697a5a66db2a715b5b665249123102e4c16a9533a5fc1fab45ca6b717a5ce1a19687ebcf4510581e8adc0927e9d"},
      {13, "Insert prompts",
       "bc16a2206fbfee5a467bd624469515fb6bc0706a47d33a9c600317a2f64229a5e621cddf4efdeea3a74b7abab4f2773c"},
      {14, "Create thread system prompt",
       "fce35643bdecd87e724badada3fb3727a343a75e4719bba9d45123a1a1619d0ed2106cb6b92b13b6f97225bd80e1460a"},
      {15, "Create thread reasoning effort",
       "2ac85b08e4e71117a4a54dff260afa27d27a4b9b525043e4e2187d623c0470fd7c7c276126e517655ad437a527f9efb5"},
      {16, "Create conversation is pinned",
       "f8e9702ba99bc51235e4b5409e0c63ae347dd3126a13cbfaf3f4367f067ac9097a5e7f00497111cd78212227f61f7ad0"},
      {17, "Create message is pinned",
       "4b63b8ec9fe42c86a1dd2aafaae6d24bacf435658f1eac83764d4d7a791064af38d98d77f61242853e6d4cdb6ed7ebc4"},
      {18, "Create conversation is temporary",
       "ccd0fb95f5a0a293f069e0e3ecd906860d835ed64390bf55b82311126a689298c3de388fcd4b3b2e609be2c96e1c45e4"},
      {19, "Create conversation is temporary index",
       "655cb8328bc8a61040bcdc98d0ddf01e25f7bcda2674a28d40c0824673594cc770b02cdffea4d417c492d7461f85148d"},
      {20, "Create conversation is web search enabled",
       "33c3a1af34ecb659b44586163b0aeb2feaefa259e8c5fdf282d52f80732f87fdef76a0255c0db008dad4bc4d161570ce"},
      {21, "Create message provider message id",
       "ab1111b0c2ab1f90e7838eacb4653383d6fff483a7e6c5fded4fe998ac9f0a58751cb69b65ce6ec19777e5059f76abcc"},
      {22, "Create reply marks table",
       "3e11369fbea86387e5c1fb6a146009aacdd0cae5a63964a0ed1d16a570b9447554873a92e4fc139b098719bf29f4ad65"},
  };
  const auto list = chat_db::migrations();
  // The sizes are asserted first because the loop indexes pinned by the length of the list; a
  // longer list would run past the end of the array.
  ASSERT_EQ(list.size(), std::size(pinned));
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Comparing versions position by position also fixes their order, so inserting a migration in
    // the middle fails here.
    EXPECT_EQ(list[i].version, pinned[i].version);
    EXPECT_EQ(list[i].description, pinned[i].description) << "version " << pinned[i].version;
    EXPECT_EQ(hex(list[i].checksum), pinned[i].checksum) << "version " << pinned[i].version;
  }
}

// Opens `path` as start-up does, then runs `tamper` on it and migrates it again.
Future<xstd::Result<xdb::Pool>> open_and_migrate(std::filesystem::path path,
                                                   std::vector<xdb::Migration> migrations) {
  auto pool = co_await xdb::init(std::move(path));
  // A failed opening is returned as it is, error included, so the caller sees the cause.
  if (!pool) co_return pool;
  auto connection = co_await pool->acquire();
  XCO_TRY(connection);
  // The connection is moved into the migration, so callers have to acquire another one from the
  // returned pool.
  auto migrated = co_await xdb::migrate(std::move(migrations), std::move(*connection));
  // A refused migration becomes this function's error. The last test depends on that to read the
  // message.
  XCO_TRY(migrated);
  co_return pool;
}

// Carries what the coroutine saw out to the test body, where the comparisons are made.
struct Reopened {
  std::vector<std::string> recorded_before, recorded_after;
  std::int64_t prompts_after = 0;
};

// Installation time and duration are part of each line on purpose. A migration that ran again
// would probably keep its version but change one of these, and so show up in a comparison.
Future<std::vector<std::string>> recorded(const xdb::Queries* queries) {
  std::vector<std::string> rows;
  for (const auto& row : ok(co_await queries->fetch_all(xdb::Statement(
           "SELECT version, installed_on, execution_time FROM _xdb_migrations ORDER BY version")))) {
    rows.push_back(fmt::format("{} {} {}", ok(row.get<std::int64_t>("version")),
                               ok(row.get<std::string>("installed_on")), ok(row.get<std::int64_t>("execution_time"))));
  }
  co_return rows;
}

TEST(Migrations, AReopenedDatabaseAppliesNothingAndKeepsDeletedSeedsDeleted) {
  Fixture f;
  // The file lies in the fixture's temporary directory, and both openings use this one path.
  const auto path = f.home.temp.path() / "main.sqlite";
  const auto seen = f.run(call_owned([path]() -> Future<Reopened> {
    Reopened seen;
    {
      auto pool = ok(co_await open_and_migrate(path, chat_db::migrations()));
      auto connection = ok(co_await pool.acquire());
      // Deleting some of the seeded prompts, as a user may do, reveals whether the second opening
      // inserts them again.
      ok(co_await connection.execute(xdb::Statement("DELETE FROM prompts WHERE id > 10")));
      seen.recorded_before = co_await recorded(&connection);
      // The connection is closed before its pool and both before the file is opened again, so the
      // second opening starts from what was written to disk.
      co_await std::move(connection).close();
      co_await pool.close();
    }
    auto pool = ok(co_await open_and_migrate(path, chat_db::migrations()));
    auto connection = ok(co_await pool.acquire());
    seen.recorded_after = co_await recorded(&connection);
    seen.prompts_after = co_await count(&connection, "SELECT count(*) FROM prompts");
    co_return seen;
  }));
  // Versions 0 to 22 make 23 records. Checking the count also keeps the next comparison from
  // passing on two empty lists.
  EXPECT_EQ(seen.recorded_before.size(), 23u);
  EXPECT_EQ(seen.recorded_after, seen.recorded_before);
  // The ten prompts with ids up to 10 are left; a larger number would mean that the seeds had come
  // back.
  EXPECT_EQ(seen.prompts_after, 10);
}

// Holds the recorded versions and, for each added column, its name followed by " NULL" or " set".
struct Upgraded {
  std::vector<std::int64_t> versions;
  std::vector<std::string> new_columns;  // of the rows written at version 15
};

TEST(Migrations, ADatabaseAtVersion15GetsTheRestWithNullInItsOldRows) {
  Fixture f;
  const auto path = f.home.temp.path() / "main.sqlite";
  const auto seen = f.run(call_owned([path]() -> Future<Upgraded> {
    {
      auto first_sixteen = chat_db::migrations();
      // Versions start at 0, so keeping 16 entries leaves versions 0 to 15.
      first_sixteen.resize(16);
      auto pool = ok(co_await open_and_migrate(path, std::move(first_sixteen)));
      auto connection = ok(co_await pool.acquire());
      // The rows name as few columns as they can, and none of those that later versions add. The
      // order matters because each row refers to the one before it by id 1.
      for (const char* sql : {R"(INSERT INTO "conversations" ("name") VALUES ('old'))",
                              R"(INSERT INTO "threads" ("conversation_id") VALUES (1))",
                              R"(INSERT INTO "messages" ("thread_id", "role") VALUES (1, 'User'))"}) {
        ok(co_await connection.execute(xdb::Statement(sql)));
      }
      co_await std::move(connection).close();
      co_await pool.close();
    }
    // The full list meets a file that has 16 records, so versions 16 to 22 are what remains to be
    // applied.
    auto pool = ok(co_await open_and_migrate(path, chat_db::migrations()));
    auto connection = ok(co_await pool.acquire());
    Upgraded seen;
    for (const auto& row : ok(co_await connection.fetch_all(xdb::Statement(
             "SELECT version FROM _xdb_migrations ORDER BY version")))) {
      seen.versions.push_back(ok(row.get<std::int64_t>("version")));
    }
    // fetch_one suffices because a single conversation was inserted, and likewise a single message
    // below. The columns named in the two queries come from versions 16, 17, 18, 20 and 21.
    const auto conversation = ok(co_await connection.fetch_one(xdb::Statement(
        R"(SELECT "is_pinned", "is_temporary", "is_web_search_enabled" FROM "conversations")")));
    const auto message = ok(co_await connection.fetch_one(
        xdb::Statement(R"(SELECT "is_pinned", "provider_message_id" FROM "messages")")));
    // Both rows go through the same loop, the conversation first. That is why is_pinned appears
    // twice in the expected list, once for each table.
    for (const auto* row : {&conversation, &message}) {
      for (std::size_t i = 0; i < row->size(); ++i) {
        seen.new_columns.push_back(std::string(row->column_name(i)) + (row->value(i).is_null() ? " NULL" : " set"));
      }
    }
    co_return seen;
  }));
  std::vector<std::int64_t> all(23);
  // Fills in 0 to 22. Equality with the recorded versions shows that none is missing, repeated or
  // out of order.
  std::iota(all.begin(), all.end(), 0);
  EXPECT_EQ(seen.versions, all);
  EXPECT_THAT(seen.new_columns, ::testing::ElementsAre("is_pinned NULL", "is_temporary NULL", "is_web_search_enabled NULL",
                                                       "is_pinned NULL", "provider_message_id NULL"));
}

TEST(Migrations, ARecordThatDisagreesWithTheListStopsTheOpening) {
  // The seeds as a release that changed one character of them would have them.
  auto edited = chat_db::migrations();
  auto seeds = edited[13].sql;
  // Changes the capital letter of the first match and nothing else. The word has to occur in the
  // seeds, since find would otherwise return a position outside the text.
  seeds[seeds.find("Ethereum")] = 'e';
  // The migration is built anew so that its checksum is computed from the changed text. Replacing
  // the sql field alone would leave the old checksum, and the change would go unnoticed.
  edited[13] = xdb::migration(13, edited[13].description, std::move(seeds));
  // Each case makes the file and the list disagree from one side: tamper alters the recorded rows,
  // while list is what the second opening is given.
  struct Case {
    const char* tamper;  // run on the file before it is opened again
    std::vector<xdb::Migration> list;
    const char* error;
  };
  // In order: the file knows version 23, which the list lacks; the list holds a changed version 13
  // while the file is untouched; and version 7 is marked as not completed. Each must be reported
  // with the number of the version concerned.
  const Case cases[] = {
      {"INSERT INTO _xdb_migrations VALUES (23, 'Later', CURRENT_TIMESTAMP, TRUE, x'00', 0)", chat_db::migrations(),
       "migration 23 was applied but is missing from the program's migrations"},
      {"", edited, "migration 13 was applied but has been modified since"},
      {"UPDATE _xdb_migrations SET success = FALSE WHERE version = 7", chat_db::migrations(),
       "migration 7 is partially applied: repair the database and remove its row from _xdb_migrations"},
  };
  for (const auto& c : cases) {
    // A new fixture for each case gives it a directory of its own, so the damage done in one
    // cannot reach the next.
    Fixture f;
    const auto path = f.home.temp.path() / "main.sqlite";
    // Capturing by reference works because run returns the finished result within the same
    // iteration, while the case and the path still exist.
    const auto error = f.run(call_owned([&]() -> Future<std::string> {
      {
        auto pool = ok(co_await open_and_migrate(path, chat_db::migrations()));
        auto connection = ok(co_await pool.acquire());
        // An empty tamper means that the file stays as it was migrated, as in the case where the
        // list is what changed.
        if (*c.tamper != '\0') ok(co_await connection.execute(xdb::Statement(c.tamper)));
        co_await std::move(connection).close();
        co_await pool.close();
      }
      auto reopened = co_await open_and_migrate(path, c.list);
      // If the opening succeeds against expectation, the text "opened" is compared with the
      // expected error, and the failure output shows what happened.
      co_return reopened ? "opened" : reopened.error().message();
    }));
    EXPECT_EQ(error, c.error) << "after: " << c.tamper;
  }
}

}  // namespace
}  // namespace lomira_ai_chat::tests
