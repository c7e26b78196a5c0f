/*
 * Checks which folder data_dir names for the states of XDG_DATA_HOME, and where the home folder
 * comes from when HOME is unset.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "xdirs/data_dir.h"
#include "xdirs/testing/temp_dir.h"
#include "xlog/testing/fresh_process.h"

// The home folder is read once per process: each test reads it first in a
// process of its own, which alone changes the environment.

namespace xdirs {
namespace {

namespace fs = std::filesystem;

// One process can serve all the cases, since data_dir reads XDG_DATA_HOME afresh on every call;
// HOME is set once, before the first call fixes it.
TEST(DataDir, ChoosesXdgDataHomeOrTheHomeFolderAndCreatesNothing) {
  EXPECT_IN_FRESH_PROCESS({
    testing::TempDir temp;
    const auto home = temp.path() / "home";
    ::setenv("HOME", home.c_str(), 1);

    const auto xdg = temp.path() / "xdg-data";
    struct Case {
      // nullopt unsets the variable, while "" sets it to an empty value; both must lead to the
      // home folder.
      std::optional<std::string> xdg_data_home;
      fs::path expected;
    };
    const Case cases[] = {
        {std::nullopt, home / ".local/share/Lomira-AI-Chat"},
        {"", home / ".local/share/Lomira-AI-Chat"},
        {"relative/data", home / ".local/share/Lomira-AI-Chat"},
        {xdg.string(), xdg / "Lomira-AI-Chat"},
    };
    for (const auto& c : cases) {
      if (c.xdg_data_home) {
        ::setenv("XDG_DATA_HOME", c.xdg_data_home->c_str(), 1);
      } else {
        ::unsetenv("XDG_DATA_HOME");
      }
      EXPECT_EQ(data_dir("Lomira-AI-Chat"), c.expected) << c.xdg_data_home.value_or("(unset)");
      // Naming the folder must not create it, even for an absolute XDG path.
      EXPECT_FALSE(fs::exists(c.expected));
    }
    EXPECT_FALSE(fs::exists(home));
    EXPECT_FALSE(fs::exists(xdg));
  });
}

TEST(DataDir, WithoutHomeUsesThePasswordDatabase) {
  const passwd* entry = ::getpwuid(::getuid());
  if (entry == nullptr) GTEST_SKIP() << "the test's user has no password entry";
  // Copied at once, because getpwuid returns static storage that a later lookup may overwrite.
  const fs::path password_home(entry->pw_dir);
  EXPECT_IN_FRESH_PROCESS({
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(data_dir("app"), password_home / ".local/share/app");
  });
}

}  // namespace
}  // namespace xdirs
