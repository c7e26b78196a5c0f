// The program as `cmake --install` leaves it under a prefix: its folder with
// the release marker, the command on the path, the desktop's files, and the
// installed command starts and opens its window, with the WM_CLASS the
// desktop entry names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lomira_ai_chat/chat_app/app_config_state.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "lomira_ai_chat/testing/typing.h"
#include "xdirs/testing/temp_dir.h"
#include "zuda_x11/testing/recording_window_manager.h"

namespace lomira_ai_chat::tests {
namespace {

using namespace lomira_ai_chat::testing;
namespace fs = std::filesystem;

std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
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
  EXPECT_NE(entry.find("\nStartupWMClass=" + std::string(chat_app::kAppId) + "\n"), std::string::npos)
      << "the desktop entry names the windows' WM_CLASS";
  EXPECT_NE(entry.find("\nIcon=lomira-ai-chat\n"), std::string::npos);

  const zuda_x11::testing::RecordingWindowManager wm;
  ProgramRun program = ProgramRun::start_other({(prefix.path() / "bin" / "lomira-ai-chat").string()}, {});
  ASSERT_TRUE(wait_for_message(wm, "_NET_ACTIVE_WINDOW")) << program.output();
  const std::vector<MainWindow> windows = titled_windows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].title, "Lomira AI Chat");
  EXPECT_EQ(windows[0].wm_class, (std::vector<std::string>{std::string(chat_app::kAppId), std::string(chat_app::kAppId)}));
  type_ctrl("q");
  EXPECT_EQ(program.wait(), 0) << program.output();
}

}  // namespace
}  // namespace lomira_ai_chat::tests
