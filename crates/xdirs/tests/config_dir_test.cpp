/*
 * Checks which folder config_dir picks, what it creates with which permissions, and when it stops
 * the program. The tests point HOME or XDG_CONFIG_HOME into a temporary folder, call config_dir
 * and compare its answer with what is on the disk. The last two put a file in the way and expect
 * the process to die with the folder's error message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "xdirs/config_dir.h"
#include "xdirs/testing/temp_dir.h"
#include "xlog/testing/fresh_process.h"

// config_dir remembers its first answer for the whole process, and the home
// folder is read once per process: every test here makes its first call in a
// process of its own, which alone changes the environment.

namespace xdirs {
namespace {

namespace fs = std::filesystem;

// use_new_home must run before a process's first config_dir call, which fixes both the home folder
// and the answer. It also unsets XDG_CONFIG_HOME, so a value from the surrounding environment
// can't lead a test out of its temporary folder; a test that needs the variable sets it
// afterwards.
class ConfigDir : public ::testing::Test {
 protected:
  // The home folder does not exist yet: config_dir creates missing parents.
  void use_new_home() const {
    ::setenv("HOME", home().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  // Two levels deep, so that more than one parent is missing.
  fs::path home() const { return temp_.path() / "home" / "user"; }

  testing::TempDir temp_;
};

// A mask of 022 would leave 0755 on a folder made with 0777, so finding owner_all shows that the
// mode itself was 0700. Comparing addresses shows that the second call returns the same object,
// not just an equal path.
TEST_F(ConfigDir, FirstCallCreatesTheFolderAndItsNameWins) {
  EXPECT_IN_FRESH_PROCESS({
    use_new_home();
    ::umask(022);
    const fs::path& first = config_dir("first");
    EXPECT_EQ(first, home() / ".config" / "first");
    EXPECT_TRUE(fs::is_directory(first));
    // Created folders are the user's alone, whatever else the creation mask leaves.
    EXPECT_EQ(fs::status(first).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(home() / ".config").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(home()).permissions(), fs::perms::owner_all);

    const fs::path& second = config_dir("second");
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(second, home() / ".config" / "first");
    EXPECT_FALSE(fs::exists(home() / ".config" / "second"));
  });
}

// Any of the eight names may win, so the answers are compared with one another, and a count of one
// entry shows that no losing name left a folder behind.
TEST_F(ConfigDir, ConcurrentFirstCallsAgreeOnOneFolder) {
  EXPECT_IN_FRESH_PROCESS({
    use_new_home();
    std::vector<fs::path> answers(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i) {
      // Each thread writes its own element of a vector that is already full size, so no lock is
      // needed.
      threads.emplace_back([&answers, i] { answers[i] = config_dir("app-" + std::to_string(i)); });
    }
    for (auto& thread : threads) thread.join();

    for (const auto& answer : answers) EXPECT_EQ(answer, answers.front());
    EXPECT_THAT(answers.front().parent_path(), home() / ".config");
    const auto created = std::distance(fs::directory_iterator(home() / ".config"), fs::directory_iterator());
    EXPECT_EQ(created, 1);
  });
}

// That the home folder stays missing shows that nothing was created there once the variable gave
// an absolute path.
TEST_F(ConfigDir, HonoursXdgConfigHome) {
  EXPECT_IN_FRESH_PROCESS({
    use_new_home();
    const auto xdg = temp_.path() / "xdg-config";
    ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    EXPECT_EQ(config_dir("app"), xdg / "app");
    EXPECT_TRUE(fs::is_directory(xdg / "app"));
    EXPECT_FALSE(fs::exists(home()));
  });
}

TEST_F(ConfigDir, EmptyXdgConfigHomeFallsBackToHome) {
  EXPECT_IN_FRESH_PROCESS({
    use_new_home();
    ::setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(config_dir("app"), home() / ".config" / "app");
    EXPECT_TRUE(fs::is_directory(home() / ".config" / "app"));
  });
}

// A relative folder would depend on the working directory, so the value counts as unset.
TEST_F(ConfigDir, RelativeXdgConfigHomeIsIgnored) {
  EXPECT_IN_FRESH_PROCESS({
    use_new_home();
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(config_dir("app"), home() / ".config" / "app");
  });
}

// The mode 0755 differs from the 0700 of new folders, so a changed permission would show.
TEST_F(ConfigDir, KeepsAnExistingFolderAndItsContents) {
  EXPECT_IN_FRESH_PROCESS({
    use_new_home();
    fs::create_directories(home() / ".config" / "app");
    fs::permissions(home() / ".config" / "app", fs::perms(0755));
    std::ofstream(home() / ".config" / "app" / "app_config.json") << "{}";
    EXPECT_EQ(config_dir("app"), home() / ".config" / "app");
    EXPECT_TRUE(fs::exists(home() / ".config" / "app" / "app_config.json"));
    EXPECT_EQ(fs::status(home() / ".config" / "app").permissions(), fs::perms(0755)) << "left as the user has it";
  });
}

// mkdir passes over the file itself with EEXIST and fails one step later, below it, which is why
// the message ends in "not-a-folder/app".
TEST_F(ConfigDir, StopsWhenTheFolderCannotBeCreated) {
  const auto blocker = temp_.path() / "not-a-folder";
  std::ofstream(blocker) << "file";
  EXPECT_DEATH(
      {
        use_new_home();
        ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
        config_dir("app");
      },
      "Config directory must exist: .*not-a-folder/app");
}

// Here the file is the last part of the path: each mkdir reports EEXIST, and the closing
// is_directory check finds the error.
TEST_F(ConfigDir, StopsWhenTheNameIsTakenByAFile) {
  fs::create_directories(home() / ".config");
  std::ofstream(home() / ".config" / "app") << "file";
  EXPECT_DEATH(
      {
        use_new_home();
        config_dir("app");
      },
      "Config directory must exist: ");
}

}  // namespace
}  // namespace xdirs
