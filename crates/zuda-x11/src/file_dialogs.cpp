#include "file_dialogs.h"

#include <glib.h>

#include <algorithm>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "process_spawn.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "zuda/future/future.h"
#include "zuda_secret/glib_ptr.h"

namespace zuda_x11 {
namespace {

namespace fs = std::filesystem;
using zuda::future::Future;
using zuda::platform::PathPromptAnswer;
using NewPathAnswer = xstd::Result<std::optional<fs::path>>;

constexpr std::string_view kNoDialog = "no file dialog is available";

// What a dialog may return.
enum class Answer { Existing, InExistingFolder };

// `path` when it may be returned as `kind`, else none, logged.
std::optional<fs::path> checked(fs::path path, Answer kind) {
  std::error_code error;
  const bool fits = path.is_absolute() && (kind == Answer::Existing ? fs::exists(path, error)
                                                                    : fs::is_directory(path.parent_path(), error));
  if (fits) return path;
  XLOG_WARN("dropping an answer of the file dialog: {:?} is not {}", path.string(),
            kind == Answer::Existing ? "an existing absolute path" : "an absolute path in an existing folder");
  return std::nullopt;
}

// The local path a file URI names, decoded; none for any other URI, logged.
std::optional<fs::path> path_of_uri(const std::string& uri) {
  gchar* host = nullptr;
  zuda_secret::GCharPtr path(g_filename_from_uri(uri.c_str(), &host, nullptr));
  const zuda_secret::GCharPtr owned_host(host);
  if (!path || (host != nullptr && std::string_view(host) != "localhost")) {
    XLOG_WARN("dropping an answer of the file dialog that is not a local file URI: {:?}", uri);
    return std::nullopt;
  }
  return fs::path(path.get());
}

std::vector<fs::path> paths_of(const FileChooserResponse& response, Answer kind) {
  std::vector<fs::path> paths;
  for (const std::string& uri : response.uris) {
    if (auto path = path_of_uri(uri)) {
      if (auto kept = checked(*std::move(path), kind)) paths.push_back(*std::move(kept));
    }
  }
  return paths;
}

// zenity prints the chosen paths joined by the separator it is given, then
// a line feed. A file name may hold any byte but NUL, which no argument can
// carry: the separator is drawn afresh for every dialog, so that no name
// holds it unless by a chance of one in 2^128.
std::string fresh_separator() {
  std::random_device entropy;
  std::string separator = "\n";
  for (int word = 0; word < 4; ++word) separator += fmt::format("{:08x}", entropy());
  return separator + "\n";
}

// Whether `path` is one the dialog could have shown: GTK prints a chosen path
// absolute and in its plain form, without "." or ".." or doubled separators.
bool in_plain_form(const fs::path& path) {
  // As text: paths compare equal by their parts, whatever separates them.
  return path.is_absolute() && path.native() == path.lexically_normal().native();
}

// Whether `path` lies in `folder` or below it, component by component.
bool lies_under(const fs::path& path, const fs::path& folder) {
  const auto [folder_end, path_end] = std::ranges::mismatch(folder, path);
  return folder_end == folder.end() && path_end != path.end();
}

// What zenity printed, path by path: joined by `separator` (one path when
// it is empty), then a line feed.
std::vector<std::string_view> printed_paths(std::string_view output, std::string_view separator) {
  if (output.ends_with('\n')) output.remove_suffix(1);
  if (output.empty()) return {};
  if (separator.empty()) return {output};
  std::vector<std::string_view> printed;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(output.find(separator, start), output.size());
    printed.push_back(output.substr(start, end - start));
    if (end == output.size()) return printed;
    start = end + separator.size();
  }
}

std::vector<fs::path> zenity_paths(std::string_view output, std::string_view separator, Answer kind) {
  std::vector<fs::path> paths;
  // Every file of a choice is in the folder the dialog showed, or below it
  // (a search): the folder of the first.
  std::optional<fs::path> shown;
  for (const std::string_view printed : printed_paths(output, separator)) {
    fs::path path(printed);
    if (!shown && in_plain_form(path)) shown = path.parent_path();
    if (!in_plain_form(path) || !lies_under(path, *shown)) {
      XLOG_WARN("dropping an answer of zenity: {:?} is not a path it could have shown", path.string());
    } else if (auto kept = checked(std::move(path), kind)) {
      paths.push_back(*std::move(kept));
    }
  }
  return paths;
}

Future<xstd::Result<ProgramOutput>> run_blocking(std::vector<std::string> argv) { co_return run_for_output(argv); }

// The portal's answer: chosen (the response), or none to try zenity. The
// dialog's own end (cancelled, or ended otherwise) is an answer too.
Future<std::optional<FileChooserResponse>> ask_portal(std::shared_ptr<DesktopPortal> portal,
                                                      FileChooserRequest request) {
  auto receiver = portal->choose_files(std::move(request));
  auto answer = co_await std::move(receiver);
  if (!answer) co_return std::nullopt;  // the platform is going away
  if (!*answer) {
    XLOG_DEBUG("no file dialog from the desktop portal: {}", answer->error().report());
    co_return std::nullopt;
  }
  if ((*answer)->code == 2) XLOG_WARN("the desktop portal's file dialog ended without an answer");
  co_return std::move(**answer);
}

// zenity's answer: its output when the user chose, none when cancelled.
Future<xstd::Result<std::optional<std::string>>> ask_zenity(zuda::executor::BackgroundExecutor background,
                                                            std::vector<std::string> argv) {
  auto running = background.spawn(run_blocking(std::move(argv)));
  auto ran = co_await std::move(running);
  XCO_TRY_CONTEXT(ran, std::string(kNoDialog));
  if (ran->status == 1) co_return std::nullopt;
  if (ran->status != 0) co_return xstd::fail("the file dialog failed: zenity ended with status {}", ran->status);
  co_return std::move(ran->standard_output);
}

Future<PathPromptAnswer> open_paths(std::shared_ptr<DesktopPortal> portal, zuda::executor::BackgroundExecutor background,
                                    zuda::platform::PathPromptOptions options, std::string parent_window) {
  const bool directory = options.directories && !options.files;
  FileChooserRequest request;
  request.parent_window = std::move(parent_window);
  request.multiple = options.multiple;
  request.directory = directory;
  if (options.prompt) request.accept_label = std::string(options.prompt->view());
  auto asking = ask_portal(portal, std::move(request));
  auto from_portal = co_await std::move(asking);
  if (from_portal) {
    if (from_portal->code != 0) co_return std::nullopt;
    co_return paths_of(*from_portal, Answer::Existing);
  }

  const std::string separator = fresh_separator();
  std::vector<std::string> argv{"zenity", "--file-selection", "--separator=" + separator};
  if (options.multiple) argv.emplace_back("--multiple");
  if (directory) argv.emplace_back("--directory");
  auto zenity = ask_zenity(background, std::move(argv));
  auto from_zenity = co_await std::move(zenity);
  XCO_TRY(from_zenity);
  if (!*from_zenity) co_return std::nullopt;
  co_return zenity_paths(**from_zenity, separator, Answer::Existing);
}

Future<NewPathAnswer> new_path(std::shared_ptr<DesktopPortal> portal, zuda::executor::BackgroundExecutor background,
                               fs::path directory, std::optional<std::string> suggested_name,
                               std::string parent_window) {
  FileChooserRequest request;
  request.kind = FileChooserRequest::Kind::Save;
  request.parent_window = std::move(parent_window);
  request.current_folder = directory;
  request.current_name = suggested_name;
  auto asking = ask_portal(portal, std::move(request));
  auto from_portal = co_await std::move(asking);
  if (from_portal) {
    if (from_portal->code != 0) co_return std::nullopt;
    std::vector<fs::path> paths = paths_of(*from_portal, Answer::InExistingFolder);
    if (paths.empty()) co_return std::nullopt;
    co_return paths.front();
  }

  // The folder with a trailing separator when no name is suggested.
  const std::string start = (directory / suggested_name.value_or("")).string();
  std::vector<std::string> argv{"zenity", "--file-selection", "--save", "--confirm-overwrite", "--filename=" + start};
  auto zenity = ask_zenity(background, std::move(argv));
  auto from_zenity = co_await std::move(zenity);
  XCO_TRY(from_zenity);
  if (!*from_zenity) co_return std::nullopt;
  // One name: what zenity prints is that name whole, a line feed in it included.
  std::vector<fs::path> paths = zenity_paths(**from_zenity, {}, Answer::InExistingFolder);
  if (paths.empty()) co_return std::nullopt;
  co_return paths.front();
}

}  // namespace

FileDialogs::FileDialogs(std::shared_ptr<DesktopPortal> portal, zuda::executor::ForegroundExecutor foreground,
                         zuda::executor::BackgroundExecutor background)
    : portal_(std::move(portal)), foreground_(std::move(foreground)), background_(std::move(background)) {}

zuda::future::Task<PathPromptAnswer> FileDialogs::prompt_for_paths(zuda::platform::PathPromptOptions options,
                                                                   std::string parent_window) const {
  return foreground_.spawn(open_paths(portal_, background_, std::move(options), std::move(parent_window)));
}

zuda::future::Task<NewPathAnswer> FileDialogs::prompt_for_new_path(fs::path directory,
                                                                   std::optional<std::string> suggested_name,
                                                                   std::string parent_window) const {
  return foreground_.spawn(
      new_path(portal_, background_, std::move(directory), std::move(suggested_name), std::move(parent_window)));
}

}  // namespace zuda_x11
