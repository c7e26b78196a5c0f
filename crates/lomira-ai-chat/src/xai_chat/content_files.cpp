/*
 * Deletes the files that a message's content refers to, as long as they lie directly in the files
 * folder. delete_content_files collects the paths of the File parts, and delete_files checks and
 * removes them one after another. A refused path is logged and skipped and a failed removal is
 * ignored, so neither keeps the remaining files from being deleted.
 */
#include "lomira_ai_chat/xai_chat/content_files.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include "lomira_ai_chat/paths.h"
#include "xlog/xlog.h"
#include "xruntime/join_handle.h"
#include "xruntime/runtime.h"

namespace lomira_ai_chat::xai_chat {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kContentFilesLogTarget = "lomira_ai_chat::xmodels::content::delete_content_files";

// Why `path` may not be removed, or none when it may (or is gone already).
std::optional<std::string_view> refusal(const fs::path& path, const fs::path& files_dir) {
  if (!path.is_absolute()) return "not an absolute path";
  std::error_code error;
  // The parent is resolved, not the path itself, so a link is judged by where it lies and not by
  // its target. With the folder /d/files, /d/files/a passes and /d/files/sub/b is refused, since
  // the parent must be the folder itself.
  const fs::path folder = fs::canonical(path.parent_path(), error);
  if (error || folder != files_dir) return "not in the files folder";
  // symlink_status does not follow a link, and remove() deletes the link and not its target.
  const fs::file_status status = fs::symlink_status(path, error);
  // Tested before `error`, because a missing file may set that as well.
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (error) return "cannot be examined";
  if (!fs::is_regular_file(status) && !fs::is_symlink(status)) return "not a file";
  return std::nullopt;
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

zuda::future::Future<void> delete_files(std::vector<xstd::SharedString> paths) {
  if (paths.empty()) co_return;
  auto files_dir = FILES_DIR();
  std::error_code error;
  // refusal compares against this path, so it must be canonical like the parent it resolves.
  const fs::path canonical_files_dir = files_dir ? fs::canonical(*files_dir, error) : fs::path();
  if (!files_dir || error) {
    XLOG_WARN_T(kContentFilesLogTarget, "not deleting {} files: the files folder is not available", paths.size());
    co_return;
  }
  // Without a current runtime there is no blocking thread to hand the work to, and the files are
  // removed on the calling one.
  const auto runtime = xruntime::Handle::try_current();
  for (const auto& text : paths) {
    const fs::path path(text.view());
    if (const auto reason = refusal(path, canonical_files_dir)) {
      XLOG_WARN_T(kContentFilesLogTarget, "not deleting {:?}: {}", text, *reason);
      continue;
    }
    XLOG_DEBUG_T(kContentFilesLogTarget, "delete_file={}", text);
    if (runtime) {
      // Bound before it is awaited (see zuda/future/future.h); the outcome
      // is ignored like the removal's error.
      auto removal = runtime->spawn_blocking([path] { remove_quietly(path); });
      [[maybe_unused]] auto removed = co_await std::move(removal);
    } else {
      remove_quietly(path);
    }
  }
}

zuda::future::Future<void> delete_content_files(ai::api::Content content) {
  const auto* parts = std::get_if<ai::api::Content::Parts>(&content.form());
  // A plain string refers to no files.
  if (parts == nullptr) co_return;
  std::vector<xstd::SharedString> paths;
  for (const auto& part : *parts) {
    if (const auto* file = std::get_if<ai::api::File>(&part)) paths.push_back(file->path);
  }
  co_await delete_files(std::move(paths));
}

}  // namespace lomira_ai_chat::xai_chat
