/*
 * Checks that executable_folder returns an absolute path to the directory holding the running test
 * binary, which must be named zuda-tests.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "zuda/platform/linux/app_path.h"

namespace zuda::platform {
namespace {

TEST(ExecutableFolder, IsTheFolderThatHoldsThisTestProgram) {
  const auto folder = executable_folder();
  ASSERT_TRUE(folder.has_value()) << folder.error().message();
  EXPECT_TRUE(folder->is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(*folder / "zuda-tests"));
}

}  // namespace
}  // namespace zuda::platform
