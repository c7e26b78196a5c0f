// Quitting right after a reply has ended, while the reply's last write still
// waits for a slow disk: the write lands and the program ends cleanly. Each
// instance is a process of its own, with a fresh data folder, that runs the
// program in a child process and quits it there; ctest runs the instances
// beside each other and the rest of the suite, so the machine is loaded.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "http_client/testing/reply.h"
#include "lomira_ai_chat/testing/local_providers.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "lomira_ai_chat/testing/typing.h"
#include "support/app_in_process.h"
#include "support/chat_steps.h"
#include "xlog/fatal.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kQuestion = "What is the capital of France?";
constexpr std::string_view kAnswer = "Paris is the capital of France.";
// The quit hook's line once it waits for the writes handed to the lanes.
constexpr std::string_view kQuitWaits = "quit waits for the writes under way";

std::optional<std::string> stored_reply() {
  return query_text(app_database_file(), "SELECT content FROM messages WHERE role = 'Assistant'");
}

std::string session_log() {
  std::ifstream in(LogFile::session_path(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// Another writer of the database file, as a slow or busy disk: while it holds
// the file's write lock, every write of the program waits (within its busy
// timeout). Letting go rolls its transaction back.
class HeldWriteLock {
 public:
  explicit HeldWriteLock(const std::filesystem::path& database) {
    if (sqlite3_open_v2(database.c_str(), &connection_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      xlog::fatal("cannot open " + database.string());
    }
    // The program may be writing this moment: the lock is taken after it.
    sqlite3_busy_timeout(connection_, 30'000);
    if (sqlite3_exec(connection_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      xlog::fatal(std::string("cannot take the write lock: ") + sqlite3_errmsg(connection_));
    }
  }
  ~HeldWriteLock() {
    sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(connection_);
  }
  HeldWriteLock(const HeldWriteLock&) = delete;
  HeldWriteLock& operator=(const HeldWriteLock&) = delete;

 private:
  sqlite3* connection_ = nullptr;
};

class QuitRightAfterAReply : public ::testing::TestWithParam<int> {};

TEST_P(QuitRightAfterAReply, KeepsTheFinalContentOfAReplyWhoseLastWriteIsSlow) {
  LocalProviders providers;
  providers.list_lm_studio_models({"qwen3-8b"});
  http_client::testing::Gate rest_of_reply;
  providers.lm_studio_replies(kAnswer, rest_of_reply);
  write_app_config(providers.config());

  ProgramRun child = ProgramRun::start_suite_case("Quitting.DISABLED_QuitsWithCtrlQAsSoonAsTheReplyHasEnded", {});
  // The first word is stored; the server holds the rest.
  ASSERT_TRUE(wait_for_change(app_database_file().parent_path(), [] {
    return stored_reply().value_or("").find("Paris") != std::string::npos;
  })) << child.output();

  std::optional<HeldWriteLock> slow_disk(std::in_place, app_database_file());
  rest_of_reply.open();
  // The reply ends in the child, which quits at once: its last write waits
  // behind the lock while the quit waits for it.
  const bool quit_waited = wait_for_change(LogFile::session_path().parent_path(), [] {
    return session_log().find(kQuitWaits) != std::string::npos;
  });
  const std::optional<std::string> before_the_write = stored_reply();
  slow_disk.reset();

  EXPECT_EQ(child.wait(), 0) << child.output();
  ASSERT_TRUE(quit_waited) << child.output();
  EXPECT_NE(before_the_write, "\"" + std::string(kAnswer) + "\"") << "the last write waited for the lock";
  EXPECT_EQ(stored_reply(), "\"" + std::string(kAnswer) + "\"") << child.output();
  EXPECT_EQ(query_text(app_database_file(), "PRAGMA integrity_check"), "ok");
  EXPECT_THAT(child.output(), Not(HasSubstr("the program ends without them")));
}

INSTANTIATE_TEST_SUITE_P(FiftyTimes, QuitRightAfterAReply, ::testing::Range(1, 51));

// The child of the scenario above: a message sent to the local LM Studio
// model, and ctrl-q the moment its whole reply shows.
TEST(Quitting, DISABLED_QuitsWithCtrlQAsSoonAsTheReplyHasEnded) {
  AppInProcess program("warn,lomira_ai_chat::xapp::init=debug,lomira_ai_chat::chat_db=debug");
  ASSERT_TRUE(open_new_conversation(program));
  ASSERT_TRUE(choose_model(program, "qwen3-8b"));
  ASSERT_TRUE(write_in_input(program, kQuestion));
  press_enter();
  // The whole reply shown: its stream has ended, its last write is under way.
  ASSERT_TRUE(program.serve_until("the whole reply", [&](zuda::AppManager& manager) {
    const auto messages = thread_messages(program, 0, manager.app());
    return messages && messages->size() == 2 && text_of((*messages)[1]) == kAnswer;
  }));
  type_ctrl("q");
  ASSERT_TRUE(program.serve_until_quit());
}

}  // namespace
}  // namespace lomira_ai_chat::tests
