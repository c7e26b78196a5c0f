#pragma once

// FileDialogs: the open and save dialogs of the Linux platform.
//
// A dialog is the desktop portal's file chooser when the portal answers,
// else zenity, started with an argument vector (never through a shell) and
// waited for on a background thread. Neither: the error "no file dialog is
// available". The main thread never waits: each prompt is a task.
//
// What the user chose comes from outside and is checked before it is
// returned: the portal's answers only as file URIs (others are dropped),
// decoded; zenity's split only on a separator drawn afresh for each dialog,
// which no file name holds (a line feed in a name stays in it), and only in
// the plain form GTK prints, all in the folder of the first or below it;
// every answer only as an absolute path that exists (open) or whose folder
// exists (save). Anything else is dropped with a log line. The chosen name is
// returned exactly as chosen. Cancelling gives no paths, not an error.
//
// Open dialogs choose files or folders, never both (a folder dialog when
// folders alone are asked for).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "portal.h"
#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/task.h"
#include "zuda/platform/platform.h"

namespace zuda_x11 {

class FileDialogs {
 public:
  FileDialogs(std::shared_ptr<DesktopPortal> portal, zuda::executor::ForegroundExecutor foreground,
              zuda::executor::BackgroundExecutor background);

  // `parent_window`: "x11:" and the window's id in hex, or empty.
  zuda::future::Task<zuda::platform::PathPromptAnswer> prompt_for_paths(zuda::platform::PathPromptOptions options,
                                                                        std::string parent_window) const;
  zuda::future::Task<xstd::Result<std::optional<std::filesystem::path>>> prompt_for_new_path(
      std::filesystem::path directory, std::optional<std::string> suggested_name, std::string parent_window) const;

 private:
  std::shared_ptr<DesktopPortal> portal_;
  zuda::executor::ForegroundExecutor foreground_;
  zuda::executor::BackgroundExecutor background_;
};

}  // namespace zuda_x11
