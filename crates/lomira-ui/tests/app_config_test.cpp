/*
 * Tests how the application's settings reach the disk and come back: the name given to a damaged
 * file, the atomic private write, the fallbacks on load, and the queued writer. ConfigHome points
 * the configuration folder at a temporary one, and the tests then compare the exact bytes, modes
 * and names found there. One test forks a writer and kills it mid-write; the writer tests run an
 * application loop and wait for the writer to be idle before they look at the file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/core.h>

#include "lomira_ui/xapp/app_config.h"
#include "lomira_ui/xapp/app_config_writer.h"
#include "xdirs/testing/temp_dir.h"
#include "xfile/whole_file.h"
#include "xlog/testing/log_capture.h"
#include "xruntime/testing/loop_app.h"
#include "xstd/json/schema.h"

namespace lomira_ui::xapp {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::SizeIs;

// Both members are optional, so a default Settings is told apart from a loaded one by an empty
// name.
struct Settings {
  std::optional<std::string> name = {};
  std::optional<float> width = {};
};

constexpr auto json_schema(std::type_identity<Settings>) {
  using xstd::json::member;
  // An empty member is written as null and not left out: Settings{} becomes
  // {"name":null,"width":null}.
  return xstd::json::record(member("name", &Settings::name).null_when_absent(),
                            member("width", &Settings::width).null_when_absent());
}

constexpr std::string_view kAppId = "lomira-ui-tests";

// $XDG_CONFIG_HOME in a fresh folder: config_dir is decided once per
// process, and each test runs in its own.
struct ConfigHome {
  // Tests that touch files declare ConfigHome first, before anything asks for the configuration
  // folder. The member temp is constructed before this body runs, so its path is ready.
  ConfigHome() { ::setenv("XDG_CONFIG_HOME", temp.path().c_str(), 1); }
  fs::path file() const { return temp.path() / kAppId / "app_config.json"; }
  // Every entry of the folder but the file itself.
  std::vector<std::string> others() const {
    std::vector<std::string> names;
    // The iterator throws if the folder does not exist, so others() is for use once something has
    // created it.
    for (const auto& entry : fs::directory_iterator(file().parent_path())) {
      if (entry.path() != file()) names.push_back(entry.path().filename().string());
    }
    return names;
  }
  xdirs::testing::TempDir temp;
};

// For files that must be there: the result is dereferenced without a check.
std::string contents(const fs::path& path) { return *xfile::read_whole_file(path); }
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The mask drops the file type and keeps the permission bits: a regular file's 0100600 becomes
  // 0600.
  return st.st_mode & 0777;
}

TEST(AppConfig, TheAsideNameCarriesTheUtcTime) {
  using namespace std::chrono;
  // Minutes and seconds are single digits so that the padding is tested too: 5 and 9 have to come
  // out as 05 and 09 in 230509.
  const auto at = sys_days(year(2026) / 12 / 15) + hours(23) + minutes(5) + seconds(9);
  EXPECT_EQ(invalid_app_config_path("/c/app_config.json", at), fs::path("/c/app_config.json.invalid-20261215T230509Z"));
}

TEST(AppConfig, WritesAtomicallyPrivateAndReadsBack) {
  ConfigHome home;
  // No test code has made the application's folder at this point, so the write has to cope with
  // that as well.
  ASSERT_TRUE(write_app_config_state(kAppId, Settings{.name = "x", .width = 300.0f}));
  EXPECT_EQ(contents(home.file()), R"({"name":"x","width":300.0})");
  EXPECT_EQ(mode_of(home.file()), 0600u);
  // The second write replaces an existing file, and with shorter contents: leftovers of the first
  // would show in the comparison.
  ASSERT_TRUE(write_app_config_state(kAppId, Settings{}));
  EXPECT_EQ(contents(home.file()), R"({"name":null,"width":null})");
  EXPECT_THAT(home.others(), SizeIs(0)) << "no temporary file is left behind";
  const auto read = read_app_config_state<Settings>(kAppId);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->name);
}

TEST(AppConfig, AMissingFileGivesTheDefaultsSilently) {
  ConfigHome home;
  // Set up before the load, so that a message from the load would be caught.
  xlog::testing::LogCapture capture;
  const Settings loaded = load_app_config_state<Settings>(kAppId);
  EXPECT_FALSE(loaded.name);
  EXPECT_THAT(capture.messages(), SizeIs(0));
  EXPECT_FALSE(read_app_config_state<Settings>(kAppId)) << "the plain read reports the missing file";
}

TEST(AppConfig, AFileThatDoesNotParseIsKeptAsideWithAWarning) {
  ConfigHome home;
  // The damaged file is written directly and not through write_app_config_state, so the folder is
  // made here.
  fs::create_directories(home.file().parent_path());
  // Well-formed JSON with a usable name, but width is a string where a number is expected. A
  // loader that kept the members it had already read would return the name and fail the test.
  const std::string damaged = R"({"name":"kept","width":"wide"})";
  ASSERT_TRUE(xfile::write_whole_file(home.file(), damaged));
  xlog::testing::LogCapture capture;

  const Settings loaded = load_app_config_state<Settings>(kAppId);

  EXPECT_FALSE(loaded.name) << "nothing is taken from a file that does not parse";
  EXPECT_FALSE(fs::exists(home.file()));
  const auto others = home.others();
  ASSERT_THAT(others, SizeIs(1));
  EXPECT_THAT(others[0], ::testing::StartsWith("app_config.json.invalid-"));
  EXPECT_EQ(contents(home.file().parent_path() / others[0]), damaged) << "kept unchanged";
  // The single warning has to name the original path, the reason and the new name, so that a user
  // can find the kept file.
  const auto warnings = capture.messages(xlog::Level::Warn);
  ASSERT_THAT(warnings, SizeIs(1));
  EXPECT_THAT(warnings[0], HasSubstr(home.file().string()));
  EXPECT_THAT(warnings[0], HasSubstr("expected f32"));
  EXPECT_THAT(warnings[0], HasSubstr(others[0]));
}

// A writer killed at any point leaves the old bytes or the new ones.
TEST(AppConfig, AWriterKilledMidWriteNeverLeavesAPartialFile) {
  ConfigHome home;
  // Big records widen the window a kill can land in.
  const std::string padding(256 * 1024, 'p');
  // The two records differ in their first letters and by one byte in length, 5 against 6 letters
  // before the padding, so a mix of them equals neither. They are built before the fork, and the
  // child only writes them.
  const std::string first = app_config_bytes(Settings{.name = "first" + padding});
  const std::string second = app_config_bytes(Settings{.name = "second" + padding});
  // The file holds a whole record before the first round, so a kill that comes before the child's
  // first write still finds one.
  ASSERT_TRUE(write_app_config_state(kAppId, Settings{.name = "first" + padding}));

  for (int round = 0; round < 12; ++round) {
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(progress[0]);
      for (int n = 0;; ++n) {
        // Even n writes the second record and odd n the first, so successive writes change the
        // contents. _exit leaves without running the exit handlers inherited from the test
        // process, and its codes tell a failed file write from a failed tick.
        if (!xfile::write_whole_file(home.file(), n % 2 == 0 ? second : first)) ::_exit(2);
        const char tick = 't';
        // One byte goes out after each completed write, so the parent can count whole writes.
        if (::write(progress[1], &tick, 1) != 1) ::_exit(3);
      }
    }
    ::close(progress[1]);
    // Kill after a varying number of whole writes, while the next is under way.
    for (int seen = 0; seen < round % 4;) {
      char tick;
      // round % 4 sets how many ticks to wait for: round 6 waits for two, while rounds 0, 4 and 8
      // kill without waiting, perhaps before the child has written at all.
      if (::read(progress[0], &tick, 1) == 1) ++seen;
    }
    ::kill(child, SIGKILL);
    // Waiting for the child's end makes sure that nothing writes to the file while it is checked.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(progress[0]);
    // A child ended by SIGKILL counts as signaled; one that left through _exit with 2 or 3 does
    // not, and fails the test here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own: " << status;

    // Either record will do, since the kill may land before or after the replacement. Comparing to
    // a bool keeps half a megabyte of text out of a failure message, which gives the size instead.
    const std::string now = contents(home.file());
    EXPECT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    EXPECT_EQ(mode_of(home.file()), 0600u);
  }
}

TEST(AppConfigWriter, TheLastOfManyQuickWritesIsTheOneInTheFile) {
  ConfigHome home;
  xruntime::testing::LoopApp f;
  const AppConfigWriter writer(app_config_path(kAppId));
  f.update([&](zuda::App& app) {
    // All 200 writes are asked for within one update, with rising widths, so a number other than
    // 200 in the file would mean that an older write landed last.
    for (int n = 1; n <= 200; ++n) writer.write(app, app_config_bytes(Settings{.width = float(n)}));
  });
  // The writes finish outside the update, so the file is read only after the writer has reported
  // itself idle.
  f.wait(f.update([&](zuda::App& app) { return writer.idle(app); }));
  EXPECT_EQ(contents(home.file()), R"({"name":null,"width":200.0})");
}

TEST(AppConfigWriter, AFailedWriteIsLoggedAndTheNextOneStillLands) {
  ConfigHome home;
  xruntime::testing::LoopApp f;
  const fs::path folder = home.file().parent_path();
  const AppConfigWriter writer(app_config_path(kAppId));
  xlog::testing::LogCapture capture;
  // Without write permission on the folder no file can be created in it, which makes the write
  // fail.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  f.update([&](zuda::App& app) { writer.write(app, "{}"); });
  f.wait(f.update([&](zuda::App& app) { return writer.idle(app); }));
  // Root is not held back by permission bits, so its write may succeed, and the checks for a
  // failure apply to other users only.
  if (::geteuid() != 0) {
    const auto errors = capture.messages(xlog::Level::Error);
    ASSERT_THAT(errors, SizeIs(1));
    EXPECT_THAT(errors[0], HasSubstr("write_app_config_state, path=" + home.file().string()));
    EXPECT_FALSE(fs::exists(home.file()));
  }
  // Write permission has to be back before the next write, which goes through the same writer to
  // show that a failure does not stop it.
  fs::permissions(folder, fs::perms::owner_all);
  f.update([&](zuda::App& app) { writer.write(app, "{\"name\":\"again\"}"); });
  f.wait(f.update([&](zuda::App& app) { return writer.idle(app); }));
  EXPECT_EQ(contents(home.file()), "{\"name\":\"again\"}");
}

}  // namespace
}  // namespace lomira_ui::xapp
