/*
 * Checks how the saved settings record becomes JSON and how start-up reads it back. The first
 * tests stay in memory, writing with app_config_bytes and parsing with from_str. The ConfigFolder
 * tests put a file on disk, load it as start-up does, and then look at the record, the log and the
 * folder. A damaged file gives an empty record, one warning and a renamed file, while a missing
 * one gives an empty record and no message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "lomira_ai_chat/chat_app/app_config_state.h"
#include "lomira_ai_chat/chat_app/app_config_state_json.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ui/xapp/app_config.h"
#include "xfile/whole_file.h"
#include "xlog/testing/log_capture.h"

namespace lomira_ai_chat::chat_app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::SizeIs;
using zuda::windowing::WindowBounds;

// Takes an origin and a size, not two corners: the last two numbers are width and height.
geometry::Bounds<geometry::Pixels> bounds(float x, float y, float width, float height) {
  return {{geometry::px(x), geometry::px(y)}, {geometry::px(width), geometry::px(height)}};
}

// Compared byte for byte, so it fixes the key order, the lack of spaces, null for absent values,
// and a fraction on whole floats (270.0) but not on the display id (1).
constexpr std::string_view kExample =
    R"({"ai_chat_window_display_id":1,"ai_chat_window_bounds":{"type":"windowed","origin":{"x":270.0,"y":162.0},)"
    R"("size":{"width":900.0,"height":576.0}},"ai_chat_sidebar_width":null,"settings_window_bounds":null,)"
    R"("settings_window_display_id":null,"app_theme_mode":"SYSTEM","light_syntax_theme_name":"Github Light",)"
    R"("dark_syntax_theme_name":"Github Dark","ollama_api_base":null,"lm_studio_api_base":null})";

// The fields left out of the initialiser stay empty and have to appear as null, not be dropped.
TEST(AppConfigState, TheExampleRecordWritesTheExampleFileAndReadsBack) {
  const AppConfigState example{
      .ai_chat_window_display_id = zuda::display::DisplayId{1},
      .ai_chat_window_bounds = WindowBounds::windowed(bounds(270, 162, 900, 576)),
      .app_theme_mode = xsystem::xtheme::AppThemeMode::System,
      .light_syntax_theme_name = xstd::SharedString("Github Light"),
      .dark_syntax_theme_name = xstd::SharedString("Github Dark"),
  };
  EXPECT_EQ(lomira_ui::xapp::app_config_bytes(example), kExample);
  const auto read = xstd::json::from_str<AppConfigState>(kExample);
  ASSERT_TRUE(read) << read.error().report();
  // Compares by writing the parsed record again, so a field lost in reading would show up here as
  // null.
  EXPECT_EQ(lomira_ui::xapp::app_config_bytes(*read), kExample);
}

TEST(AppConfigState, NumbersAreShortest32BitFormsAndNonFiniteWidthsNull) {
  AppConfigState config{.ai_chat_sidebar_width = 300.0f};
  EXPECT_THAT(lomira_ui::xapp::app_config_bytes(config), HasSubstr(R"("ai_chat_sidebar_width":300.0,)"));
  // 287.3f is really 287.29998779296875. Widening it to double before printing would put all those
  // digits in the file, so the text must be the shortest that gives the same float back.
  config.ai_chat_sidebar_width = 287.3f;
  EXPECT_THAT(lomira_ui::xapp::app_config_bytes(config), HasSubstr(R"("ai_chat_sidebar_width":287.3,)"));
  // JSON has no form for NaN or infinity, so both become null, the same as no stored width.
  config.ai_chat_sidebar_width = std::nanf("");
  EXPECT_THAT(lomira_ui::xapp::app_config_bytes(config), HasSubstr(R"("ai_chat_sidebar_width":null,)"));
  config.ai_chat_sidebar_width = INFINITY;
  EXPECT_THAT(lomira_ui::xapp::app_config_bytes(config), HasSubstr(R"("ai_chat_sidebar_width":null,)"));
}

TEST(AppConfigState, EveryWindowStateRoundTrips) {
  // The bounds differ per state, and the last has a negative, fractional origin, as a window
  // partly off the left edge would. One value fills both window fields, so each key is tested in
  // each state.
  for (const WindowBounds& placed : {WindowBounds::fullscreen(bounds(0, 0, 1440, 900)),
                                     WindowBounds::maximized(bounds(0, 25, 1440, 875)),
                                     WindowBounds::windowed(bounds(-10.5f, 3, 800, 600))}) {
    const AppConfigState config{.ai_chat_window_bounds = placed, .settings_window_bounds = placed};
    const auto read = xstd::json::from_str<AppConfigState>(lomira_ui::xapp::app_config_bytes(config));
    ASSERT_TRUE(read) << read.error().report();
    EXPECT_EQ(read->ai_chat_window_bounds, placed) << placed.debug_text();
    EXPECT_EQ(read->settings_window_bounds, placed) << "written back unchanged";
  }
}

// The start-up read, over a fresh configuration folder.
struct ConfigFolder : ::testing::Test {
  // Gets the application id and no path, so it reaches the file that put() wrote only through the
  // folder that home sets up.
  AppConfigState load() { return lomira_ui::xapp::load_app_config_state<AppConfigState>(kAppId); }
  // A failed ASSERT in a helper leaves the helper alone; the calling test goes on.
  void put(std::string_view text) {
    fs::create_directories(home.config_file().parent_path());
    ASSERT_TRUE(xfile::write_whole_file(home.config_file(), text));
  }
  // Collects the files set aside, known by their name prefix. The directory iterator throws if the
  // folder does not exist, so put() has to run first.
  std::set<std::string> asides() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(home.config_file().parent_path())) {
      if (entry.path().filename().string().starts_with("app_config.json.invalid-")) names.insert(entry.path());
    }
    return names;
  }

  testing::DataHome home;
};

TEST_F(ConfigFolder, ADamagedFileIsRejectedWholeAndKeptAside) {
  // Valid settings placed inside the damaged texts. If the reader salvaged what it could, these
  // values would turn up in the loaded record.
  const std::string bounds_and_themes =
      R"("ai_chat_window_bounds":{"type":"windowed","origin":{"x":1.0,"y":2.0},"size":{"width":3.0,"height":4.0}},)"
      R"("light_syntax_theme_name":"Nord")";
  // The cases are not all syntax errors: "dark" is no known mode name, null is valid JSON but no
  // object, and a repeated key is refused instead of the last one winning.
  const std::pair<std::string_view, std::string> table[] = {
      {"lower-case mode", R"({"app_theme_mode":"dark",)" + bounds_and_themes + "}"},
      {"duplicate key", R"({"app_theme_mode":"DARK","app_theme_mode":"LIGHT",)" + bounds_and_themes + "}"},
      {"bounds without a size",
       R"({"ai_chat_window_bounds":{"type":"windowed","origin":{"x":1.0,"y":2.0}},"light_syntax_theme_name":"Nord"})"},
      {"trailing comma", "{" + bounds_and_themes + ",}"},
      {"empty file", ""},
      {"null", "null"},
      {"text after the object", "{" + bounds_and_themes + "} x"},
  };
  for (const auto& [why, text] : table) {
    SCOPED_TRACE(why);
    put(text);
    // The folder is shared by all rows, so files set aside earlier pile up: the third row starts
    // with two and must end with three. Each new name must therefore differ from those already
    // there.
    const auto before = asides();
    xlog::testing::LogCapture capture;

    const AppConfigState loaded = load();

    EXPECT_FALSE(loaded.ai_chat_window_bounds);
    EXPECT_FALSE(loaded.light_syntax_theme_name);
    EXPECT_FALSE(loaded.app_theme_mode);
    const auto warnings = capture.messages(xlog::Level::Warn);
    ASSERT_THAT(warnings, SizeIs(1));
    EXPECT_THAT(warnings[0], HasSubstr(home.config_file().string()));
    // The file is moved, not copied, so the next start finds no file and does not warn again.
    EXPECT_FALSE(fs::exists(home.config_file()));
    const auto after = asides();
    ASSERT_EQ(after.size(), before.size() + 1);
    for (const auto& name : after) {
      if (!before.contains(name)) {
        EXPECT_EQ(*xfile::read_whole_file(name), text) << "kept unchanged";
      }
    }
  }
}

// The unknown key holds a nested object with an array, so skipping has to pass over a whole value.
// The key is lost at the next write, as the record has no place for it.
TEST_F(ConfigFolder, UnknownKeysAreSkippedAndMissingOnesAbsent) {
  put(R"({"future_window_bounds":{"any":[1,2]},"app_theme_mode":"DARK"})");
  xlog::testing::LogCapture capture;
  const AppConfigState loaded = load();
  EXPECT_EQ(loaded.app_theme_mode, xsystem::xtheme::AppThemeMode::Dark);
  EXPECT_FALSE(loaded.ai_chat_sidebar_width);
  EXPECT_THAT(capture.messages(), SizeIs(0));
  EXPECT_THAT(asides(), SizeIs(0));
  EXPECT_THAT(lomira_ui::xapp::app_config_bytes(loaded), ::testing::Not(HasSubstr("future")));
}

TEST_F(ConfigFolder, AMissingFileGivesNoSettingsSilently) {
  xlog::testing::LogCapture capture;
  const AppConfigState loaded = load();
  EXPECT_FALSE(loaded.app_theme_mode);
  EXPECT_THAT(capture.messages(), SizeIs(0));
}

}  // namespace
}  // namespace lomira_ai_chat::chat_app
