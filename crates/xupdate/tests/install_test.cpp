/*
 * Tests install, check_installable and remove_tree on real files in a temporary folder.
 * InstallFixture sets up an old installation, packs the given members into an archive and installs
 * that. Where an install is refused, the tests look at the error message and then, through
 * expect_untouched, at the old copy and its surroundings. The tables of bad archives start from a
 * valid release and spoil one thing per case, so that the message can be traced to it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support.h"
#include "xdirs/testing/temp_dir.h"
#include "xupdate/install.h"

namespace xupdate {
namespace {

using ::testing::ElementsAre;
using namespace tests;

// `temp` has to stay the first member: the two paths are built from it, and it is destroyed last.
// A test that needs tighter limits sets them before it calls install_members.
struct InstallFixture {
  xdirs::testing::TempDir temp;
  fs::path app_path = temp.path() / "lomira";
  fs::path archive = temp.path() / "release.tar.gz";
  ArchiveLimits limits;

  InstallFixture() { make_installation(app_path); }

  // Overwrites the archive on each call. `version` is what install is told to expect, apart from
  // what the members themselves say, so the two can be made to differ. It must parse, as the
  // result is dereferenced unchecked.
  xstd::Result<void> install_members(const std::vector<Member>& members, std::string_view version = "1.2.3") {
    write_tar_gz(archive, members);
    return install(app_path, archive, *xsemantic_version::SemanticVersion::parse(version), limits);
  }

  void expect_untouched() {
    EXPECT_EQ(read_file(app_path / kExecutableName), kOldProgram);
    EXPECT_EQ(read_file(app_path / kReleaseMarker), "1.0.0\n");
    // A staging folder left beside the installation would show up here as a third name.
    EXPECT_THAT(names_in(temp.path()), ElementsAre("lomira", "release.tar.gz")) << "nothing staged stays behind";
  }
};

TEST(Install, ReplacesTheInstallationWithTheRelease) {
  InstallFixture f;
  std::vector<Member> members = release_members("1.2.3");
  // 06755 is 0755 with the set-user-id and set-group-id bits on top; the last check of this test
  // wants both gone.
  members.push_back(file("lomira/tool", "#!/bin/sh\n", 06755));
  // Symbolic links count from the folder they lie in: the one in share that climbs one step still
  // ends inside the installation, so a ".." alone is no reason to refuse. The hard link names its
  // target from the top of the archive instead.
  members.push_back(symlink("lomira/share/current", "notes.txt"));
  members.push_back(symlink("lomira/share/program", "../lomira-ai-chat"));
  members.push_back(hardlink("lomira/share/notes-again.txt", "lomira/share/notes.txt"));

  const auto installed = f.install_members(members);
  ASSERT_TRUE(installed.has_value()) << installed.error().message();
  EXPECT_EQ(read_file(f.app_path / kExecutableName), kNewProgram);
  EXPECT_EQ(read_file(f.app_path / kReleaseMarker), "1.2.3\n");
  EXPECT_EQ(read_file(f.app_path / "share/current"), "new notes");
  EXPECT_EQ(read_file(f.app_path / "share/notes-again.txt"), "new notes");
  // Shows that the old folder is replaced and not merged with the new one.
  EXPECT_FALSE(fs::exists(f.app_path / "old-only.txt")) << "the old copy is gone whole";
  EXPECT_THAT(names_in(f.temp.path()), ElementsAre("lomira", "release.tar.gz"));

  struct stat info {};
  ASSERT_EQ(::stat((f.app_path / kExecutableName).c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IXUSR, 0u) << "the program stays executable";
  ASSERT_EQ(::stat((f.app_path / "tool").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & (S_ISUID | S_ISGID | S_ISVTX), 0u) << "set-id bits are cleared";
}

TEST(Install, RefusesMembersThatLeaveTheStagingFolder) {
  struct Case {
    std::string label;
    Member member;
    std::string message;
  };
  const std::string escape = "update archive member escapes the staging folder: ";
  // The message names the member, not the target of a link. A link must stay inside the
  // installation folder, not just the staging folder: "../other" climbs only one step and is
  // refused. In "x/../../../etc" the steps up lead from share/x to share, to the installation
  // folder and out of it, which a check of the first step alone would miss.
  const std::vector<Case> cases = {
      {"a parent step", file("../x", "x"), escape + "../x"},
      {"a parent step inside", file("lomira/../../x", "x"), escape + "lomira/../../x"},
      {"an absolute name", file("/etc/x", "x"), escape + "/etc/x"},
      {"a link to the root", symlink("lomira/root", "/"), escape + "lomira/root"},
      {"a link above the installation", symlink("lomira/up", "../other"), escape + "lomira/up"},
      {"a link that climbs after descending", symlink("lomira/share/l", "x/../../../etc"), escape + "lomira/share/l"},
      {"a hard link out", hardlink("lomira/passwd", "../../etc/passwd"), escape + "lomira/passwd"},
      {"an absolute hard link", hardlink("lomira/passwd", "/etc/passwd"), escape + "lomira/passwd"},
      {"a FIFO", fifo("lomira/pipe"), "update archive member is not a file, folder or link: lomira/pipe"},
  };
  for (const Case& c : cases) {
    InstallFixture f;
    std::vector<Member> members = release_members("1.2.3");
    // Second place puts the bad member among valid ones, so the refusal must also hold when the
    // archive begins and ends well.
    members.insert(members.begin() + 1, c.member);
    const auto installed = f.install_members(members);
    ASSERT_FALSE(installed.has_value()) << c.label;
    EXPECT_EQ(installed.error().message(), c.message) << c.label;
    f.expect_untouched();
  }
}

TEST(Install, RefusesArchivesPastTheLimits) {
  {
    InstallFixture f;
    f.limits.max_total_bytes = 1000;
    std::vector<Member> members = release_members("1.2.3");
    // Too large by itself, 1001 bytes against 1000, so the outcome does not hang on the sizes of
    // the other members.
    members.push_back(file("lomira/huge", std::string(1001, 'x')));
    const auto installed = f.install_members(members);
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error().message(), "update archive unpacks to more than 1000 bytes");
    f.expect_untouched();
  }
  {
    InstallFixture f;
    // Needs release_members to give at least five members; with four the archive would be within
    // the limit.
    f.limits.max_members = 4;
    const auto installed = f.install_members(release_members("1.2.3"));
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error().message(), "update archive holds more than 4 members");
    f.expect_untouched();
  }
}

TEST(Install, RefusesAStagedTreeThatIsNoRelease) {
  struct Case {
    std::string label;
    std::vector<Member> members;
    std::string reason;
  };
  std::vector<Member> not_executable = release_members("1.2.3");
  // Relies on release_members placing the program at index 1; the expected reasons below name the
  // program.
  not_executable[1].mode = 0644;
  std::vector<Member> not_elf = release_members("1.2.3");
  not_elf[1].content = "#!/bin/sh\n";
  std::vector<Member> two_folders = release_members("1.2.3");
  two_folders.push_back(file("extra.txt", "x"));
  // The fixture asks for 1.2.3 in each case, so the release made as 1.2.4 is sound in itself and
  // fails only on the comparison.
  const std::vector<Case> cases = {
      {"another folder name", release_members("1.2.3", "other"), "no single folder named \"lomira\""},
      {"two top-level members", two_folders, "no single folder named \"lomira\""},
      {"another version", release_members("1.2.4"), "lomira-release does not name version 1.2.3"},
      {"a program without its executable bit", not_executable, "lomira-ai-chat is not an executable program"},
      {"a program that is no ELF file", not_elf, "lomira-ai-chat is not an executable program"},
  };
  for (const Case& c : cases) {
    InstallFixture f;
    const auto installed = f.install_members(c.members);
    ASSERT_FALSE(installed.has_value()) << c.label;
    EXPECT_EQ(installed.error().message(), "update archive holds no installable release: " + c.reason) << c.label;
    f.expect_untouched();
  }
}

TEST(Install, AnArchiveThatIsNoTarGzipFails) {
  InstallFixture f;
  put_file(f.archive, "<html>not found</html>");
  // Calls install directly, since install_members would write a proper archive over the HTML text.
  const auto installed = install(f.app_path, f.archive, *xsemantic_version::SemanticVersion::parse("1.2.3"), f.limits);
  ASSERT_FALSE(installed.has_value());
  EXPECT_THAT(installed.error().message(), ::testing::StartsWith("opening the update archive"));
  f.expect_untouched();
}

// Takes one path through two states, first an empty folder and then a full installation, so the
// first refusal is down to what make_installation adds. A folder that does not exist is refused as
// well.
TEST(CheckInstallable, NeedsTheMarkerInAWritableFolder) {
  xdirs::testing::TempDir temp;
  const fs::path app_path = temp.path() / "lomira";
  fs::create_directories(app_path);
  EXPECT_EQ(check_installable(app_path).error().message(), "app is not running inside a bundle");
  make_installation(app_path);
  EXPECT_TRUE(check_installable(app_path).has_value());
  EXPECT_FALSE(check_installable(temp.path() / "missing").has_value());
}

TEST(RemoveTree, RemovesNothingThroughALink) {
  xdirs::testing::TempDir temp;
  const fs::path outside = temp.path() / "outside";
  fs::create_directories(outside);
  put_file(outside / "keep.txt", "keep");
  const fs::path tree = temp.path() / "tree";
  fs::create_directories(tree / "sub");
  // The link occurs in two places: deep inside a tree that is removed, and as the very path given
  // to remove_tree. Following it in either case would delete keep.txt.
  fs::create_directory_symlink(outside, tree / "sub" / "link");
  fs::create_directory_symlink(outside, temp.path() / "link");

  // Success here does not mean that the path is gone: a link given as the root is left in place
  // without an error.
  ASSERT_TRUE(remove_tree(temp.path() / "link").has_value());
  EXPECT_TRUE(fs::is_symlink(temp.path() / "link")) << "a link is left alone";
  ASSERT_TRUE(remove_tree(tree).has_value());
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_EQ(read_file(outside / "keep.txt"), "keep");
}

}  // namespace
}  // namespace xupdate
