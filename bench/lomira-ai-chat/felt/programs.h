#pragma once

// The programs the benchmarks measure, each a fresh process on the
// process's private X server, under the window manager of the run
// (RecordingWindowManager: it maps and focuses windows, draws no frames):
// - ChatProgram: the built lomira-ai-chat executable
//   (lomira_ai_chat::testing::ProgramRun) on Mesa's software renderer, in
//   the run's Home, its 900 × 576 window driven where a user clicks;
// - the GTK peers, in the same Home: a GTK3 entry (zenity --entry) and a
//   GTK4 text editor (gnome-text-editor) on the same renderer, with
//   accessibility, desktop settings and virtual file systems left out so
//   they start no helper processes.
// Each is ended (SIGKILL) when its object goes, so a run leaves no process
// behind.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lomira_ai_chat/testing/program_run.h"
#include "watched_window.h"
#include "xdirs/testing/temp_dir.h"
#include "xstd/error.h"
#include "zuda_x11/testing/recording_window_manager.h"

namespace user_feels {

// HOME and the XDG data, configuration, cache and state folders of one
// program run, fresh, set in this process for its life so that its
// children inherit them (and the shared helpers, such as
// lomira_ai_chat::testing::app_database_file, find them). The run's session
// bus and keyring are the session's (secret-service-session).
class Home {
 public:
  Home();
  ~Home();
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;

  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  xdirs::testing::TempDir folder_;
  // The variables' values before, to be put back.
  std::vector<std::optional<std::string>> session_;
};

// A started program and its one top-level window.
struct Started {
  lomira_ai_chat::testing::ProgramRun run;
  std::unique_ptr<WatchedWindow> window;
};

class ChatProgram {
 public:
  // Where a user clicks in the 900 × 576 window, in its own coordinates.
  static constexpr int kSidebarButton[2] = {42, 25};
  // The sidebar's first conversation, once it has slid open.
  static constexpr int kFirstConversation[2] = {150, 121};
  // The input's text, with the sidebar closed.
  static constexpr int kInput[2] = {450, 500};
  // The conversation's messages.
  static constexpr int kMessages[2] = {450, 250};
  // Over nothing that hovers or shows a tooltip: the bottom-left corner.
  static constexpr int kRest[2] = {12, 564};
  // The input's box, where its caret blinks.
  static constexpr Area kInputBox{0, 424, 900, 152};
  // The thread lane above the input while the sidebar is open.
  static constexpr Area kLaneBesideSidebar{288, 48, 612, 376};

  // Starts the program (its configuration and database already in the Home)
  // and waits until its window has drawn and settled.
  static xstd::Result<ChatProgram> start(const zuda_x11::testing::RecordingWindowManager& wm);

  // The sidebar opened, its first conversation clicked and shown (the
  // program logs the reading of its messages), the sidebar closed again and
  // the pointer put to rest, each step until the window settles. The click on the conversation and
  // its last frame before the window settled.
  struct Opening {
    Clock::time_point clicked;
    // The first frame that draws the whole lane: the messages are shown.
    Clock::time_point messages_shown;
    // The window's last frame before it settled: the input's arrival (its
    // slide to the bottom and the fade of its top line) has played.
    Clock::time_point shown;
  };
  xstd::Result<Opening> open_stored_conversation();
  // A click into the input, until the window settles.
  xstd::Result<void> focus_input();
  // Waits until the window settles, its caret's blinking aside once the
  // input is focused (WatchedWindow::settle).
  std::optional<Clock::time_point> settle(std::vector<Frame>* frames = nullptr, Clock::duration bound = kWaitBound);

  WatchedWindow& window() { return *started_.window; }
  pid_t pid() const { return started_.run.pid(); }
  const std::string& output() const { return started_.run.output(); }

 private:
  explicit ChatProgram(Started started) : started_(std::move(started)) {}

  Started started_;
  bool focused_ = false;
};

// A program exec'd with its window watched from before the window manager
// first maps it (RecordingWindowManager::before_mapping), so that none of its
// frames is missed: the times from just before the exec to the map request
// and to the window's first content (watched_window.h). The watch is made
// when the map is asked, so its setting up (two connections to the server)
// delays every program's map alike.
struct FirstShown {
  Started started;
  Clock::duration to_map{};
  Clock::duration to_content{};
};
xstd::Result<FirstShown> exec_to_first_content(zuda_x11::testing::RecordingWindowManager& wm,
                                               const std::function<lomira_ai_chat::testing::ProgramRun()>& exec);

// zenity's entry dialog, drawn, its entry focused.
xstd::Result<Started> start_gtk3_entry(const zuda_x11::testing::RecordingWindowManager& wm);
// gnome-text-editor showing `file` in a window of `width` × `height`,
// drawn and settled.
xstd::Result<Started> start_gtk4_editor(const zuda_x11::testing::RecordingWindowManager& wm,
                                        const std::filesystem::path& file, int width, int height);

}  // namespace user_feels
