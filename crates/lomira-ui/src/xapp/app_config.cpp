/*
 * Finds and reads the app's configuration file, and deals with one that cannot be used. A missing
 * file is a normal result, an unreadable one is logged, and an invalid one is moved to a
 * time-stamped name beside it so its contents are kept.
 */
#include "lomira_ui/xapp/app_config.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

#include <fmt/core.h>
#include <unistd.h>

#include "xdirs/config_dir.h"
#include "xlog/xlog.h"

namespace lomira_ui::xapp {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAppConfigLogTarget = "lomira_ui::xapp::app_config";

}  // namespace

fs::path app_config_path(std::string_view app_id) { return xdirs::config_dir(app_id) / kAppConfigFileName; }

fs::path invalid_app_config_path(const fs::path& path, std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char stamp[32];
  // The stamp is UTC and takes 16 characters plus the terminator, which fits the 32 byte buffer.
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  fs::path aside = path;
  // += appends to the file name without a separator, so the copy stays in the same folder, where a
  // hard link can be made.
  aside += fmt::format(".invalid-{}", stamp);
  return aside;
}

namespace detail {

xstd::Result<std::optional<std::string>> read_app_config_bytes(const fs::path& path) {
  std::error_code error;
  // Only a clear "not there" gives nullopt. If the check itself fails, the read below runs and
  // reports the error.
  if (!fs::exists(path, error) && !error) return std::nullopt;
  auto bytes = XTRY(xfile::read_whole_file(path));
  return bytes;
}

void warn_unreadable_app_config(const fs::path& path, const xstd::Error& error) {
  XLOG_WARN_T(kAppConfigLogTarget, "read_app_config_state, path={}: {}; using the defaults", path.string(),
              error.report());
}

void set_invalid_app_config_aside(const fs::path& path, const xstd::Error& error) {
  // Never over an earlier copy: a second bad file within a second gets "-1".
  const fs::path stamped = invalid_app_config_path(path, std::chrono::system_clock::now());
  fs::path aside = stamped;
  // link fails when the target exists, where rename would overwrite it. The bare stamp is tried
  // first, then "-1" up to "-100"; after that, or on any other error, the original stays in place.
  for (int n = 1; ::link(path.c_str(), aside.c_str()) != 0; ++n) {
    if (errno != EEXIST || n > 100) {
      XLOG_WARN_T(kAppConfigLogTarget,
                  "read_app_config_state, path={}: {}; using the defaults; keeping it aside failed: {}", path.string(),
                  error.report(), std::system_category().message(errno));
      return;
    }
    aside = stamped;
    aside += fmt::format("-{}", n);
  }
  ::unlink(path.c_str());
  XLOG_WARN_T(kAppConfigLogTarget, "read_app_config_state, path={}: {}; using the defaults; the file is kept as {}",
              path.string(), error.report(), aside.string());
}

}  // namespace detail
}  // namespace lomira_ui::xapp
