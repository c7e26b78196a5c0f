// What the user typed survives a bad day: a disk that fills while the
// program runs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "http_client/testing/reply.h"
#include "lomira_ai_chat/testing/local_providers.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "support/app_in_process.h"
#include "support/chat_steps.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// The database folder on a small disk of its own, which only this test's
// process sees (a tmpfs in a mount namespace of its own), mounted before any
// thread starts: a thread keeps the namespace it was started in.
::testing::AssertionResult database_on_small_disk() {
  // The kernel lists one entry in this folder for each thread, so the count must be exactly 1.
  // unshare moves only the calling thread, and any other thread would go on seeing the ordinary
  // disk.
  const auto threads = std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
  if (threads != 1) return ::testing::AssertionFailure() << threads << " threads run already";
  const std::filesystem::path folder = app_data_dir() / "db";
  std::filesystem::create_directories(folder);
  // The folder is made first because a mount needs an existing target. A process without the right
  // to make namespaces stops here with the reason in errno.
  if (::unshare(CLONE_NEWNS) != 0) return ::testing::AssertionFailure() << "unshare: " << std::strerror(errno);
  // Mounts can be shared between namespaces, so the whole tree is made private first. Without this
  // the tmpfs could appear outside the test as well.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return ::testing::AssertionFailure() << "private mounts: " << std::strerror(errno);
  }
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8m,mode=0700") != 0) {
    return ::testing::AssertionFailure() << "mount: " << std::strerror(errno);
  }
  return ::testing::AssertionSuccess();
}

// Writes into the database folder until its disk is full.
void fill_database_disk() {
  const int file = ::open((app_data_dir() / "db" / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string block(64 * 1024, 'f');
  // A block that only partly fits returns a short but positive count, so the loop ends at the
  // first write that stores nothing. Single bytes then take whatever room a whole block left.
  while (::write(file, block.data(), block.size()) > 0) {
  }
  while (::write(file, block.data(), 1) > 0) {
  }
  ::close(file);
}

// One line per message, in order, so a single comparison covers roles, texts and count. A thread
// that cannot be read gives an empty string.
std::string first_thread_text(const AppInProcess& program, const zuda::App& app) {
  std::string lines;
  for (const xmodels::Message& message : thread_messages(program, 0, app).value_or(std::vector<xmodels::Message>{})) {
    lines += (message.role == ai::api::Role::User ? "user: " : "assistant: ") + text_of(message) + "\n";
  }
  return lines;
}

TEST(DataSafety, ASendOnAFullDiskSaysSoAndGivesTheTextBackToTheInput) {
  // This comes before the providers and the program, so their threads start inside the new
  // namespace.
  ASSERT_TRUE(database_on_small_disk());
  LocalProviders providers;
  providers.list_lm_studio_models({"qwen3-8b"});
  providers.lm_studio_replies("Paris.");
  write_app_config(providers.config());
  AppInProcess program("lomira_ai_chat::xtoaster=debug");

  ASSERT_TRUE(open_new_conversation(program));
  ASSERT_TRUE(choose_model(program, "qwen3-8b"));
  ASSERT_TRUE(write_in_input(program, "The capital of France?"));
  press_enter();
  ASSERT_TRUE(program.serve_until("the reply", [&](zuda::AppManager& manager) {
    return first_thread_text(program, manager.app()) == "user: The capital of France?\nassistant: Paris.\n";
  }));
  // The title is written after the reply. Filling the disk earlier could make that write fail too
  // and blur which failure the toast reports.
  ASSERT_TRUE(program.serve_until("the title's write", [&](zuda::AppManager&) {
    return query_text(app_database_file(), "SELECT count(*) FROM conversations WHERE name IS NOT NULL") == "1";
  }));

  fill_database_disk();
  constexpr std::string_view kTyped = "And the capital of Spain? A question typed with care";
  ASSERT_TRUE(write_in_input(program, kTyped));
  press_enter();
  ASSERT_TRUE(program.serve_until("the toast", [&](zuda::AppManager&) {
    // The log quotes the toast's text, so the quotes around the path appear there with a backslash
    // before them.
    return program.log().find("toast: \"The disk is full: nothing more can be stored in \\\"" +
                              app_database_file().string() + "\\\"") != std::string::npos;
  })) << program.log();
  program.with_main_window([&](zuda::window::Window&, zuda::App& app) {
    EXPECT_EQ(input_text(program, app), kTyped);
    EXPECT_EQ(first_thread_text(program, app), "user: The capital of France?\nassistant: Paris.\n");
  });
  // SQLite reports this when a row points to a parent that was never stored, as could happen if
  // work went on after the failed write.
  EXPECT_THAT(program.log(), ::testing::Not(HasSubstr("FOREIGN KEY")));
  // The two rows are the first question and its reply; the refused question left none.
  EXPECT_EQ(query_text(app_database_file(), "SELECT count(*) FROM messages"), "2");
}

}  // namespace
}  // namespace lomira_ai_chat::tests
