/*
 * Runs a table of paths through inside_folder and checks which ones it accepts for one folder. The
 * test first builds a small tree of files and symbolic links in a temporary directory, so the
 * verdicts depend on where a path really ends up, not on its spelling.
 */
#include "inside_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "xdirs/testing/temp_dir.h"

namespace zuda_x11 {
namespace {

namespace fs = std::filesystem;

TEST(InsideFolder, AcceptsOnlyExistingItemsInsideTheFolderOnceResolved) {
  xdirs::testing::TempDir temp;
  const fs::path data = temp.path() / "data";
  fs::create_directories(data / "attachments");
  std::ofstream(data / "attachments" / "a.png") << "png";
  fs::create_directories(temp.path() / "data-other");
  std::ofstream(temp.path() / "data-other" / "b.png") << "png";
  std::ofstream(temp.path() / "secret") << "secret";
  // The links cross the folder's border in opposite directions: link-out has an inside path but an
  // outside target, link-in the reverse. The target decides, so link-out is refused and link-in
  // accepted.
  fs::create_symlink(temp.path() / "secret", data / "link-out");
  fs::create_symlink(data / "attachments" / "a.png", temp.path() / "link-in");

  const struct {
    const char* name;
    fs::path path;
    bool accepted;
  } cases[] = {
      {"a file inside", data / "attachments" / "a.png", true},
      {"the folder itself", data, true},
      {"a link from outside to a file inside", temp.path() / "link-in", true},
      {"dot-dot out of the folder", data / "attachments" / ".." / ".." / "secret", false},
      {"a link inside that leads out", data / "link-out", false},
      {"a sibling whose name starts like the folder", temp.path() / "data-other" / "b.png", false},
      {"a missing file", data / "missing.png", false},
      {"a relative path", fs::path("data") / "attachments", false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const auto checked = inside_folder(each.path, data);
    // A mismatch prints the resolved path if the call succeeded, otherwise the error's report.
    EXPECT_EQ(checked.has_value(), each.accepted) << (checked ? checked->string() : checked.error().report());
  }
}

}  // namespace
}  // namespace zuda_x11
