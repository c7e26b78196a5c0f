/*
 * Asks for the data, database and files paths inside a fresh DataHome and compares the answers
 * with what is then on disk. One test goes from no folder to folders with their modes; the other
 * blocks the data folder with a plain file, then clears it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "lomira_ai_chat/paths.h"
#include "support.h"

namespace lomira_ai_chat::tests {
namespace {

unsigned folder_mode_of(const std::filesystem::path& path) {
  // A failed stat gives 0, which cannot equal 0700; the mask drops the file type bits, so 040700
  // becomes 0700.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 0777;
}

TEST(Paths, FoldersAreCreatedOnFirstUseForTheUserAlone) {
  DataHome home;
  const auto app = home.app_dir();
  EXPECT_EQ(DATA_DIR(), app);
  EXPECT_FALSE(std::filesystem::exists(app));

  EXPECT_EQ(MAIN_DB_PATH(), app / "db" / "main.sqlite");
  EXPECT_EQ(FILES_DIR(), app / "files");
  for (const auto& folder : {app, app / "db", app / "files"}) EXPECT_EQ(folder_mode_of(folder), 0700u) << folder;
  EXPECT_FALSE(std::filesystem::exists(app / "db" / "main.sqlite"));
}

TEST(Paths, AFolderThatCannotBeCreatedIsAnErrorAndALaterCallTriesAgain) {
  DataHome home;
  // The temporary stream closes with this statement, so the file exists before the first call.
  std::ofstream(home.app_dir()) << "a file where the data folder should be";

  const auto db = MAIN_DB_PATH();
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error().message(), "db dir should be created");
  EXPECT_THAT(db.error().root_cause(), ::testing::StartsWith("Not a directory (os error 20)"));
  const auto files = FILES_DIR();
  ASSERT_FALSE(files.has_value());
  EXPECT_EQ(files.error().message(), "files dir should be created");

  std::filesystem::remove(home.app_dir());
  EXPECT_EQ(MAIN_DB_PATH(), home.app_dir() / "db" / "main.sqlite");
  EXPECT_EQ(FILES_DIR(), home.app_dir() / "files");
}

}  // namespace
}  // namespace lomira_ai_chat::tests
