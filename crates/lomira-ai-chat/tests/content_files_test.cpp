/*
 * Checks which files leave the disk when stored content is deleted. The first test hands one list
 * of mixed paths to the deletion and compares the disk and the captured warnings with a table; the
 * second passes message contents and reads the debug log. Each log capture starts before the
 * deletion runs, since the lines are read from it afterwards.
 */
#include "lomira_ai_chat/xai_chat/content_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "operations_support.h"
#include "xlog/testing/log_capture.h"

namespace lomira_ai_chat::tests {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

xstd::SharedString text(const fs::path& path) { return xstd::SharedString(path.string()); }

TEST(DeleteContentFiles, OnlyFilesAndLinksRightInTheFilesFolderGo) {
  ChatApp f;
  const fs::path files = files_dir();
  const fs::path outside = touch(f.home.temp.path() / "outside.txt");
  const fs::path stored = touch(files / "stored.png");
  const fs::path link = files / "link.png";
  fs::create_symlink(outside, link);
  const fs::path folder = files / "folder";
  fs::create_directory(folder);
  // The comma operator makes the inner folder before the file in it is created.
  const fs::path nested = touch((fs::create_directory(folder / "deeper"), folder / "deeper" / "nested.png"));
  // As text the path begins with the files folder, yet its ".." leads to a sibling of that folder.
  const fs::path escaping = files / ".." / "escaping.txt";
  touch(escaping);

  struct Case {
    std::string_view label;
    fs::path path;
    bool removed;  // else kept, with a warning naming it
  };
  const Case cases[] = {
      {"a stored file", stored, true},
      {"a link: the link, not its target", link, true},
      {"a folder", folder, false},
      {"a file in a folder below", nested, false},
      {"a path that climbs out", escaping, false},
      {"a file elsewhere", outside, false},
      {"a relative path", fs::path("stored.png"), false},
  };
  std::vector<xstd::SharedString> paths;
  for (const auto& c : cases) paths.push_back(text(c.path));
  paths.push_back(text(files / "gone.png"));  // already gone: quietly nothing

  xlog::testing::LogCapture capture;
  run(f, xai_chat::delete_files(std::move(paths)));
  const auto warnings = capture.messages(xlog::Level::Warn);
  for (const auto& c : cases) {
    // The relative path is judged by its warning alone, as a disk check would resolve it against
    // the working directory.
    if (c.path.is_absolute()) {
      // symlink_status looks at the link itself, where a plain exists would follow it to its
      // target.
      EXPECT_EQ(!fs::exists(fs::symlink_status(c.path)), c.removed) << c.label;
    }
    const bool warned = std::any_of(warnings.begin(), warnings.end(), [&](const std::string& line) {
      return line.find(c.path.string()) != std::string::npos;
    });
    EXPECT_EQ(warned, !c.removed) << c.label;
  }
  EXPECT_TRUE(fs::exists(outside));
  // Five of the seven cases are kept, with one warning each; the two removed paths and gone.png
  // add none.
  EXPECT_EQ(warnings.size(), 5u);
}

TEST(DeleteContentFiles, TheFilePartsOfAContentInOrder) {
  ChatApp f;
  const fs::path a = touch(files_dir() / "a.png");
  const fs::path b = touch(files_dir() / "b.png");
  xlog::testing::LogCapture capture;
  run(f, xai_chat::delete_content_files(ai::api::content_from_parts(
             {file_part(a), ai::api::Text{xstd::SharedString(b.string())}, file_part(b)})));
  run(f, xai_chat::delete_content_files(ai::api::Content(xstd::SharedString(a.string()))));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_THAT(capture.messages(xlog::Level::Debug),
              ::testing::IsSupersetOf({"delete_file=" + a.string(), "delete_file=" + b.string()}));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
