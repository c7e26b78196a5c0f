// A connection's thread is detached: nobody waits for it, so it may still be
// opening its session while the process ends (a program quit right after its
// start, its database still opening). What that thread reaches must outlive
// the process's own end.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "session.h"
#include "support.h"

extern char** environ;

namespace xdb::tests {
namespace {

// The file the child's end opens: in a folder of the parent's, which outlives
// the child; kept in a plain array, which exit() leaves alone.
constexpr const char* kLateFileVariable = "XDB_PROCESS_END_FILE";
std::array<char, 4096> end_file{};

// The first step of a few connection threads, one file each, taken after
// exit() has destroyed what the process made since the handler was
// registered.
void open_sessions_at_the_end() {
  constexpr int kConnections = 16;
  int opened = 0;
  for (int index = 0; index < kConnections; ++index) {
    std::thread connection([&opened, index] {
      const std::string path = std::string(end_file.data()) + "-" + std::to_string(index);
      opened += detail::Session::open(ConnectOptions{.path = path, .create_if_missing = true}).has_value();
    });
    connection.join();
  }
  std::printf("%d of %d sessions opened as the process ended\n", opened, kConnections);
  std::fflush(stdout);
}

// The child: registers the late opening before the process has opened any
// connection, then opens one as a program's start does, and ends.
TEST(ProcessEnd, DISABLED_OpensASessionAfterTheProcessHasBegunToEnd) {
  const char* late = std::getenv(kLateFileVariable);
  ASSERT_NE(late, nullptr);
  std::string(late).copy(end_file.data(), end_file.size() - 1);
  std::atexit(open_sessions_at_the_end);
  Fixture f;
  f.run(call_owned([&]() -> Future<void> {
    auto connection = ok(co_await Connection::open(f.options()));
    ok(co_await connection.execute(Statement("CREATE TABLE t (v)")));
  }));
}

struct ChildEnd {
  int status = -1;
  std::string output;
};

ChildEnd run_child(const std::string& test, const std::filesystem::path& late_file) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string filter = "--gtest_filter=ProcessEnd." + test;
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()),
                             const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
  // Freed memory is overwritten, so a read of it shows.
  std::vector<std::string> variables = {"MALLOC_PERTURB_=165", std::string(kLateFileVariable) + "=" + late_file.string()};
  // The child runs the one test it is given, whichever shard of the suite its parent is.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    if (variable.starts_with("GTEST_TOTAL_SHARDS=") || variable.starts_with("GTEST_SHARD_INDEX=")) continue;
    variables.emplace_back(variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  ChildEnd end;
  if (spawned != 0) {
    ::close(ends[0]);
    return end;
  }
  std::array<char, 4096> buffer{};
  for (ssize_t read = 0; (read = ::read(ends[0], buffer.data(), buffer.size())) > 0;) {
    end.output.append(buffer.data(), static_cast<std::size_t>(read));
  }
  ::close(ends[0]);
  ::waitpid(pid, &end.status, 0);
  return end;
}

TEST(ProcessEnd, SessionsOpenedWhileTheProcessEndsLetItEndCleanly) {
  const xdirs::testing::TempDir folder;
  const ChildEnd end = run_child("DISABLED_OpensASessionAfterTheProcessHasBegunToEnd", folder.path() / "late.sqlite");
  EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << "status " << end.status << "\n" << end.output;
  EXPECT_THAT(end.output, ::testing::HasSubstr("16 of 16 sessions opened as the process ended"));
}

}  // namespace
}  // namespace xdb::tests
