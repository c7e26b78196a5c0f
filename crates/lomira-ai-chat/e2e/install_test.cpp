// The program as `cmake --install` leaves it under a prefix: its folder with
// the release marker, the command on the path, the desktop's files, and the
// installed command starts and opens its window, with the WM_CLASS the
// desktop entry names. The packages CPack makes of this build: the release
// archive, installed by the updater's own install step over an older
// installation, which then starts; the Debian package's files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdio.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "lomira_ai_chat/chat_app/app_config_state.h"
#include "lomira_ai_chat/settings/settings_window.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "lomira_ai_chat/testing/typing.h"
#include "xdirs/testing/temp_dir.h"
#include "xsemantic_version/semantic_version.h"
#include "xupdate/install.h"
#include "zuda_x11/testing/recording_window_manager.h"

namespace lomira_ai_chat::tests {
namespace {

using namespace lomira_ai_chat::testing;
namespace fs = std::filesystem;

// A file that cannot be opened reads as empty, so callers checking for content also catch a
// missing file.
std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a command prints on its standard output; empty when it fails.
std::string output_of(const std::string& command) {
  // The deleter closes the pipe and waits for the command on every return; it is not called when
  // popen gave null.
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return {};
  std::string output;
  // Appending by the count read keeps the bytes exact, and a count of zero ends the loop.
  std::array<char, 4096> block{};
  while (const std::size_t read = std::fread(block.data(), 1, block.size(), pipe.get())) output.append(block.data(), read);
  return output;
}

// Keeps spaces and shell characters in a path literal; the path itself must hold no single quote.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Makes this build's package with `generator` in `folder`; the package's path.
fs::path make_package(std::string_view generator, const fs::path& folder, std::string_view extension) {
  const std::string command = fmt::format("{} --config {} -G {} -B {} > /dev/null", quoted(LOMIRA_CPACK_COMMAND),
                                          quoted(fs::path(LOMIRA_BUILD_DIR) / "CPackConfig.cmake"), generator,
                                          quoted(folder));
  // An empty path stands for failure, both here and when no file matches, and callers test for it.
  if (std::system(command.c_str()) != 0) return {};
  // The folder may also hold CPack's working files, so the package is picked by its ending. The
  // whole name is compared because extension() would give only ".gz" for ".tar.gz". The first
  // match wins, so the folder should start without older packages.
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().ends_with(extension)) return entry.path();
  }
  return {};
}

constexpr std::array kIconSizes = {16, 32, 48, 64, 128, 256, 512};

// The files of an installation, below its prefix.
std::vector<std::string> installed_files() {
  // The three tests share this list: the install checks it under its prefix, the archive takes the
  // "lib/" entries, and the Debian package puts "usr/" in front. A newly installed file belongs
  // here.
  std::vector<std::string> files = {
      "lib/lomira-ai-chat/lomira-ai-chat",      "lib/lomira-ai-chat/lomira-release",
      "lib/lomira-ai-chat/THIRD-PARTY-LICENCES.txt",
      // The modules opened when first needed, beside the executable whose
      // run path leads to them.
      "lib/lomira-ai-chat/lomira-pdf-reader.so", "lib/lomira-ai-chat/zuda-openexr.so",
      "share/applications/app.lomira.AIChat.desktop", "share/metainfo/app.lomira.AIChat.metainfo.xml",
      "share/icons/hicolor/scalable/apps/lomira-ai-chat.svg"};
  for (const int size : kIconSizes) files.push_back(fmt::format("share/icons/hicolor/{0}x{0}/apps/lomira-ai-chat.png", size));
  return files;
}

// A PNG file's width and height, from its header; zero when it is none.
std::pair<std::uint32_t, std::uint32_t> png_size(const fs::path& file) {
  const std::string bytes = read_file(file);
  // The 24 bytes are an 8-byte signature, the chunk's 4-byte length and 4-byte type at 12, then
  // width at 16 and height at 20. The size check comes first so that the later reads stay within
  // the string.
  if (bytes.size() < 24 || !bytes.starts_with("\x89PNG\r\n\x1a\n") || bytes.substr(12, 4) != "IHDR") return {0, 0};
  const auto big_endian = [&](std::size_t at) {
    std::uint32_t value = 0;
    // The cast keeps bytes above 0x7f from being sign-extended over the bits already gathered.
    // Bytes 00 00 02 00 give 2 × 256 = 512.
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return {big_endian(16), big_endian(20)};
}

// Starts the program at `executable`, waits for its window and quits it.
void expect_starts_and_quits(const fs::path& executable) {
  // The window manager stands before the program starts, so the window's request to be activated
  // has someone to receive it.
  const zuda_x11::testing::RecordingWindowManager wm;
  ProgramRun program = ProgramRun::start_other({executable.string()}, {});
  // A failed assertion leaves only this function, not the test that called it, so callers make
  // this their last step.
  ASSERT_TRUE(wait_for_message(wm, "_NET_ACTIVE_WINDOW")) << program.output();
  const std::vector<MainWindow> windows = titled_windows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].title, "Lomira AI Chat");
  // WM_CLASS holds two strings, the instance and the class, and both must be the application's id.
  EXPECT_EQ(windows[0].wm_class, (std::vector<std::string>{std::string(chat_app::kAppId), std::string(chat_app::kAppId)}));
  type_ctrl("q");
  EXPECT_EQ(program.wait(), 0) << program.output();
}

TEST(Install, TheInstalledProgramStartsAndOpensItsWindow) {
  const xdirs::testing::TempDir prefix;
  const std::string install = std::string("'") + LOMIRA_CMAKE_COMMAND + "' --install '" + LOMIRA_BUILD_DIR +
                              "' --prefix '" + prefix.path().string() + "' > /dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;

  const fs::path bundle = prefix.path() / "lib" / "lomira-ai-chat";
  EXPECT_TRUE(fs::is_regular_file(bundle / "lomira-ai-chat"));
  EXPECT_TRUE(fs::is_regular_file(bundle / "THIRD-PARTY-LICENCES.txt"));
  EXPECT_FALSE(read_file(bundle / "lomira-release").empty()) << "the release marker names the version";
  const fs::path share = prefix.path() / "share";
  EXPECT_TRUE(fs::is_regular_file(share / "icons" / "hicolor" / "scalable" / "apps" / "lomira-ai-chat.svg"));
  EXPECT_TRUE(fs::is_regular_file(share / "metainfo" / "app.lomira.AIChat.metainfo.xml"));
  const std::string entry = read_file(share / "applications" / "app.lomira.AIChat.desktop");
  // The line breaks on both sides demand the whole line, so a longer value or a key merely ending
  // the same way does not pass.
  EXPECT_NE(entry.find("\nStartupWMClass=" + std::string(chat_app::kAppId) + "\n"), std::string::npos)
      << "the desktop entry names the windows' WM_CLASS";
  EXPECT_NE(entry.find("\nIcon=lomira-ai-chat\n"), std::string::npos);
  for (const std::string& file : installed_files()) EXPECT_TRUE(fs::is_regular_file(prefix.path() / file)) << file;
  for (const int size : kIconSizes) {
    const fs::path icon = share / "icons" / "hicolor" / fmt::format("{0}x{0}", size) / "apps" / "lomira-ai-chat.png";
    // The picture's real size must match its folder's name; a missing or broken file gives 0 × 0
    // and fails.
    EXPECT_EQ(png_size(icon), std::pair(std::uint32_t(size), std::uint32_t(size))) << icon;
  }
  // exists follows links, so a command whose target is missing fails here.
  EXPECT_TRUE(fs::exists(prefix.path() / "bin" / "lomira-ai-chat"));
  EXPECT_FALSE(fs::exists(prefix.path() / "lomira-ai-chat")) << "the release archive's copy is no part of an install";

  // Started through the command rather than the bundle, so the program must also find its own
  // folder from there.
  expect_starts_and_quits(prefix.path() / "bin" / "lomira-ai-chat");
}

TEST(Install, TheReleaseArchiveUpdatesAnOlderInstallationWhichThenStarts) {
  const xdirs::testing::TempDir temp;
  // The packages go into a folder of their own, outside "lib", whose contents are checked at the
  // end.
  const fs::path archive = make_package("TGZ", temp.path() / "packages", ".tar.gz");
  ASSERT_FALSE(archive.empty()) << "cpack made no release archive";

  // An older installation, as the updater finds it.
  const fs::path app_path = temp.path() / "lib" / "lomira-ai-chat";
  fs::create_directories(app_path);
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x7f escape.
  std::ofstream(app_path / xupdate::kExecutableName) << "\x7f" "ELF old program";
  // A stream creates the file without execute permission, which a program needs.
  fs::permissions(app_path / xupdate::kExecutableName, fs::perms::owner_all);
  std::ofstream(app_path / xupdate::kReleaseMarker) << "0.0.1\n";
  // This name is not in the new release, so it would survive if the update merged the folders
  // instead of replacing the old one.
  std::ofstream(app_path / "old-only.txt") << "gone after the update";

  const auto version = xsemantic_version::SemanticVersion::parse(settings::kSettingsVersionText);
  ASSERT_TRUE(version.has_value());
  const auto installable = xupdate::check_installable(app_path);
  ASSERT_TRUE(installable.has_value()) << installable.error().message();
  const auto installed = xupdate::install(app_path, archive, *version, xupdate::ArchiveLimits{});
  ASSERT_TRUE(installed.has_value()) << installed.error().message();

  EXPECT_EQ(read_file(app_path / xupdate::kReleaseMarker), std::string(settings::kSettingsVersionText) + "\n");
  EXPECT_FALSE(fs::exists(app_path / "old-only.txt")) << "the old copy is gone whole";
  for (const std::string& file : installed_files()) {
    // The update replaces only the program's folder, so the "share/" entries are not expected.
    if (file.starts_with("lib/")) {
      EXPECT_TRUE(fs::is_regular_file(temp.path() / file)) << file;
    }
  }
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(app_path.parent_path())) beside.push_back(entry.path().filename());
  EXPECT_THAT(beside, ::testing::ElementsAre("lomira-ai-chat")) << "nothing staged stays behind";

  expect_starts_and_quits(app_path / xupdate::kExecutableName);
}

TEST(Install, TheDebianPackageHoldsTheInstallationUnderUsr) {
  const xdirs::testing::TempDir temp;
  const fs::path package = make_package("DEB", temp.path(), ".deb");
  ASSERT_FALSE(package.empty()) << "cpack made no Debian package";

  // dpkg-deb indents each control field by one space, hence the space after each line break in the
  // searches below.
  const std::string info = output_of("dpkg-deb --info " + quoted(package));
  EXPECT_NE(info.find("\n Package: lomira-ai-chat\n"), std::string::npos) << info;
  EXPECT_NE(info.find(fmt::format("\n Version: {}\n", settings::kSettingsVersionText)), std::string::npos) << info;
  EXPECT_NE(info.find("\n Depends: "), std::string::npos) << info;

  // dpkg-deb --contents: one line per member, its mode first and its path
  // (with a link's target) last.
  std::vector<std::string> files;
  // Both strings stay empty if their member is missing, which fails the comparisons at the end.
  std::string executable_mode;
  std::string command_link;
  std::istringstream contents(output_of("dpkg-deb --contents " + quoted(package)));
  for (std::string line; std::getline(contents, line);) {
    // A line such as "-rwxr-xr-x root/root … ./usr/lib/x" gives "usr/lib/x": the 3 skips the
    // space, the dot and the slash.
    const auto path = line.find(" ./");
    if (path == std::string::npos) continue;
    const std::string name = line.substr(path + 3);
    // The mode's first character is the member's type: "-" for a regular file, "d" for a folder,
    // "l" for a link.
    if (line.starts_with('-')) files.push_back(name);
    if (name == "usr/lib/lomira-ai-chat/lomira-ai-chat") executable_mode = line.substr(0, 10);
    // A link's name goes on with " -> " and its target, so only the start is compared. The type
    // character is put in front to prove that it is a link.
    if (name.starts_with("usr/bin/lomira-ai-chat")) command_link = line.front() + name;
  }
  for (const std::string& file : installed_files()) {
    // Contains lets the package hold further files, but each listed one must be a regular file in
    // it.
    EXPECT_THAT(files, ::testing::Contains("usr/" + file));
  }
  EXPECT_EQ(executable_mode, "-rwxr-xr-x");
  // The leading "l" is the type. The target is relative: up from usr/bin to usr, then down into
  // lib.
  EXPECT_EQ(command_link, "lusr/bin/lomira-ai-chat -> ../lib/lomira-ai-chat/lomira-ai-chat");
}

}  // namespace
}  // namespace lomira_ai_chat::tests
