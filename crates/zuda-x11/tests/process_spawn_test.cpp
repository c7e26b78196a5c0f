/*
 * Starts real child processes from small shell scripts and checks how arguments, failures and the
 * relaunch order come out. The scripts record what they were given in files named through
 * environment variables, which the children inherit, and the tests read those files once the child
 * has ended or signalled. The relauncher test also forks a helper that plays the process to be
 * replaced. Failures have to come back to the caller as errors with a readable reason.
 */
#include "process_spawn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "x11_test_support.h"
#include "xdirs/testing/temp_dir.h"
#include "xlog/testing/log_capture.h"
#include "xlog/testing/scoped_env.h"
#include "zuda/platform/linux/linux_dispatcher.h"

namespace zuda_x11 {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A file that cannot be opened reads as an empty string, which then fails the comparison in the
// test.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A program that writes each of its arguments on a line of $RECORD.
constexpr const char* kRecordArguments = "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$RECORD\"\n";

// Reaps the child, waiting again when a signal interrupts the call. A child that did not exit
// normally, for example one killed by a signal, gives -1.
int exit_status(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SpawnProgram, HandsEachArgumentOverVerbatimWithoutAShell) {
  xdirs::testing::TempDir temp;
  write_stub(temp.path() / "record-arguments", kRecordArguments);
  // The script's directory comes first in PATH, so the program is found by its bare name.
  const xlog::testing::ScopedEnv path("PATH", temp.path().string() + ":/usr/bin:/bin");
  const xlog::testing::ScopedEnv record("RECORD", (temp.path() / "argv").string());

  // A shell would run $(id) and `id`, cut the URL at & and ; and split "two words". The first item
  // is the program's own name and does not appear in the record.
  const auto pid = spawn_program({"record-arguments", "https://x.org/a?c=$(id)&d;e", "two words", "`id`", "-x"});
  ASSERT_TRUE(pid) << pid.error().report();
  EXPECT_EQ(exit_status(*pid), 0);
  EXPECT_EQ(file_text(temp.path() / "argv"), "https://x.org/a?c=$(id)&d;e\ntwo words\n`id`\n-x\n");
}

TEST(SpawnProgram, AProgramThatCannotStartIsAnError) {
  const xlog::testing::ScopedEnv path("PATH", "/nonexistent");
  const auto pid = spawn_program({"no-such-program", "x"});
  ASSERT_FALSE(pid);
  EXPECT_THAT(pid.error().report(), HasSubstr("starting no-such-program failed"));
}

// The messages are read right after the call without turning the loop, so the failure must be in
// the log by the time run_detached returns.
TEST(SpawnProgram, RunDetachedLogsAFailureToStartWithItsContext) {
  const xlog::testing::ScopedEnv path("PATH", "/nonexistent");
  xlog::testing::LogCapture capture;
  auto loop = zuda::platform::LinuxDispatcher::create().value();
  run_detached({"no-such-program"}, zuda::executor::BackgroundExecutor(loop.dispatcher()), "opening a link");
  EXPECT_THAT(capture.messages(xlog::Level::Error),
              ElementsAre(AllOf(HasSubstr("opening a link"), HasSubstr("starting no-such-program failed"))));
}

// The state letter of process `pid` in /proc ('Z' for a zombie), or 'X'
// when it is gone.
constexpr const char* kRecordHelperState =
    "#!/bin/sh\n"
    "state=$(cut -d' ' -f3 /proc/$HELPER_PID/stat 2>/dev/null)\n"
    "[ -n \"$state\" ] || state=X\n"
    "{ echo \"$state\"; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; } > \"$RECORD.partial\"\n"
    "mv \"$RECORD.partial\" \"$RECORD\"\n"
    "printf x > \"$RECORD.fifo\"\n";

// The forked helper starts the relauncher and then blocks on a pipe. The stub must not run until
// the helper ends, and it writes down the helper's process state when it does.
TEST(Relauncher, StartsTheProgramOnlyOnceTheProcessHasEndedWithItsArgumentsVerbatim) {
  xdirs::testing::TempDir temp;
  const auto stub = temp.path() / "relaunched";
  write_stub(stub, kRecordHelperState);
  const auto record = temp.path() / "record";
  // The stub writes a byte here only after it has renamed the finished record into place, so a
  // readable fifo means a complete record.
  ASSERT_EQ(::mkfifo((record.string() + ".fifo").c_str(), 0600), 0);
  const xlog::testing::ScopedEnv record_path("RECORD", record.string());

  int release[2];
  ASSERT_EQ(::pipe(release), 0);
  const pid_t helper = ::fork();
  ASSERT_GE(helper, 0);
  if (helper == 0) {
    // The helper: starts the relauncher, then stays alive until told to end.
    ::close(release[1]);
    ::setenv("HELPER_PID", std::to_string(::getpid()).c_str(), 1);
    const auto started = spawn_relauncher(stub, {"relaunched", "a b", "$(id)"});
    char byte = 0;
    // Blocks until the parent closes its writing end, which reads as end of file. The helper
    // closed its own copy of that end first; otherwise the end of file would never come.
    [[maybe_unused]] const auto read = ::read(release[0], &byte, 1);
    ::_exit(started ? 0 : 1);
  }
  ::close(release[0]);
  // Opening the fifo for reading waits for the stub to open it; it must not
  // have run while the helper lives, so end the helper first.
  const int fifo = ::open((record.string() + ".fifo").c_str(), O_RDONLY | O_NONBLOCK);
  // With O_NONBLOCK the open returns at once though nothing writes yet. The reading end then stays
  // open, so the stub's own open of the fifo does not block.
  ASSERT_GE(fifo, 0);
  // The helper is still held in its read here, since the pipe is closed only on the next line.
  EXPECT_FALSE(std::filesystem::exists(record)) << "the program started while the helper still ran";
  ::close(release[1]);
  // Zero also says that spawn_relauncher succeeded inside the helper, which has no other way to
  // report it.
  EXPECT_EQ(exit_status(helper), 0);

  pollfd written{.fd = fifo, .events = POLLIN, .revents = 0};
  ASSERT_EQ(::poll(&written, 1, static_cast<int>(kXBound.count())), 1);
  ::close(fifo);
  const std::string text = file_text(record);
  // The helper may or may not have been reaped when the stub looks, so both a zombie and a
  // vanished process count as ended. A running helper would show another letter.
  EXPECT_THAT(text.substr(0, 2), ::testing::AnyOf("Z\n", "X\n")) << text;
  // Skips the state letter and its newline; the remaining lines are the arguments after the
  // program's name.
  EXPECT_EQ(text.substr(2), "a b\n$(id)\n");
}

// The three cases are a regular file without the execute bit, a missing file and a directory. The
// error is expected from the call itself, with the reason in its text.
TEST(Relauncher, AnythingButARegularExecutableFileIsAnErrorAndNothingStarts) {
  xdirs::testing::TempDir temp;
  std::ofstream(temp.path() / "plain") << "text";
  std::filesystem::create_directory(temp.path() / "installation");  // searchable, so access(X_OK) passes
  const struct {
    const char* name;
    const char* why;
  } cases[] = {{"plain", "Permission denied"}, {"missing", "No such file"}, {"installation", "not a regular file"}};
  for (const auto& c : cases) {
    const auto started = spawn_relauncher(temp.path() / c.name, {c.name});
    ASSERT_FALSE(started) << c.name;
    EXPECT_THAT(started.error().report(), AllOf(HasSubstr("cannot run"), HasSubstr(c.why))) << c.name;
  }
}

}  // namespace
}  // namespace zuda_x11
