#pragma once

// The program as a user starts it: the executable in a child process, on the
// test's private X server (zuda_x11::testing::x_server), in the temporary
// HOME and XDG folders of the test's session (testing/secret-service-session
// in the credential store's crate), with a small window manager that maps
// and focuses windows and records what they ask of it.
//
//   ProgramRun program = ProgramRun::start({});
//   ASSERT_TRUE(program.wait_for_activation(wm));
//   MainWindow window = main_window();
//   quit_with_ctrl_q();
//   EXPECT_EQ(program.wait(), 0);
//
// Nothing here measures time: each wait has a generous bound that only stops
// a test that would hang.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lomira_ai_chat/chat_app/app_config_state.h"
#include "zuda_x11/testing/recording_window_manager.h"

namespace lomira_ai_chat::testing {

inline constexpr std::chrono::seconds kProgramBound(60);

// Environment changes for the child: a value sets the variable, none
// removes it.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

class ProgramRun {
 public:
  // Starts the program on the software renderer with the build's shader
  // cache; its standard output and error are collected.
  static ProgramRun start(const EnvChanges& changes);
  // This suite's own executable on one of its hidden cases (a test named
  // "DISABLED_…", which plain runs skip), in the same session: for a
  // process in a state only the in-process driving reaches, which the test
  // then ends as it likes. The case starts an X server of its own.
  static ProgramRun start_suite_case(std::string_view test, const EnvChanges& changes);
  // Another program, `command` being its name (found on PATH) and its
  // arguments, started and collected the same way: a native program
  // measured beside this one.
  static ProgramRun start_other(const std::vector<std::string>& command, const EnvChanges& changes);
  ~ProgramRun();
  ProgramRun(ProgramRun&& other) noexcept;
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;
  ProgramRun& operator=(ProgramRun&&) = delete;

  // Waits for the program's end: its exit status, 128 + the signal that
  // ended it, or none when it did not end within the bound (it is killed).
  std::optional<int> wait();
  // Ends it with SIGKILL, as a crash or a power cut would, then waits.
  std::optional<int> kill();
  // Reads the output until `text` appears in it, the program ends or the
  // bound passes; whether it appeared.
  bool wait_for_output(std::string_view text);
  const std::string& output() const { return output_; }
  // The child's process id; -1 once it has been waited for.
  pid_t pid() const { return pid_; }

 private:
  ProgramRun(pid_t pid, int pidfd, int output) : pid_(pid), pidfd_(pidfd), output_fd_(output) {}
  static ProgramRun spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                          const EnvChanges& changes);
  // Reads what is there; false at the end of the output.
  bool read_output();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int output_fd_ = -1;
  std::string output_;
};

// Waits until the window manager has been asked for a message of `type`
// (for instance the activation every new window asks for).
bool wait_for_message(const zuda_x11::testing::RecordingWindowManager& wm, std::string_view type);

// What the X server knows of the program's one top-level window.
struct MainWindow {
  std::uint32_t id = 0;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
  // From WM_NORMAL_HINTS, when given.
  std::optional<std::pair<int, int>> min_size;
  // WM_CLASS: its instance and class names.
  std::vector<std::string> wm_class;
  // The window asks for no window-manager frame (_MOTIF_WM_HINTS).
  bool undecorated = false;
  // Atom names in _NET_WM_STATE.
  std::vector<std::string> states;
  // The process that says it owns the window (_NET_WM_PID), when it says so.
  std::optional<std::uint32_t> pid;
};

// The top-level windows that carry a title; exactly what is on the server.
std::vector<MainWindow> titled_windows();

// The data folder the program uses in this test's session.
std::filesystem::path app_data_dir();
std::filesystem::path app_database_file();
std::filesystem::path app_config_file();

// Writes the configuration file the program reads at start.
void write_app_config(const chat_app::AppConfigState& config);
// The record in the configuration file, read strictly; none when the file
// is missing or does not parse.
std::optional<chat_app::AppConfigState> saved_app_config();

// Waits until `holds()` is true, asking again whenever a file in `folder` is
// written, made or renamed into it (a database's write-ahead log included);
// false when the bound passes. For a program in another process: the
// in-process application needs its loop served meanwhile.
bool wait_for_change(const std::filesystem::path& folder, const std::function<bool()>& holds);

// Waits as above until the configuration file holds a record for which
// `holds` is true.
bool wait_for_saved_app_config(const std::function<bool(const chat_app::AppConfigState&)>& holds);

// The first column of the first row `statement` yields on the database,
// opened read-only; none when it cannot be opened or yields no row.
std::optional<std::string> query_text(const std::filesystem::path& database, const char* statement);
// Runs `statements` (separated by semicolons) on the database, in one
// transaction: what an earlier session left in a database the program made.
// Stops the test's process, saying why, when they fail.
void execute_sql(const std::filesystem::path& database, std::string_view statements);

}  // namespace lomira_ai_chat::testing
