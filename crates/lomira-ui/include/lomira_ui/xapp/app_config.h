#pragma once

// The application's configuration file: one JSON record, "app_config.json" in
// the configuration folder of the application's identifier
// (xdirs::config_dir), read and written whole. The record's type and its JSON
// form are the application's; these routines take any record with an
// xstd::json codec.
//
// The file is user data, so:
// - a write goes to a temporary file (mode 0600) that is flushed and renamed
//   over the old one: the file holds the old record or the new one, never a
//   piece of either;
// - start-up's read (load_app_config_state) never loses a file silently: a
//   missing file gives the defaults quietly; a file that cannot be read gives
//   the defaults with a warning; a file that does not parse gives the defaults
//   with a warning and is renamed aside ("app_config.json.invalid-<UTC time>")
//   where the user finds it, so the next write cannot destroy it.
//
// Everything here blocks on the file system: the application reads once
// before its first window opens and writes on the runtime's blocking threads
// (app_config_writer.h).

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "xfile/whole_file.h"
#include "xstd/error.h"
#include "xstd/json/codec.h"

namespace lomira_ui::xapp {

inline constexpr std::string_view kAppConfigFileName = "app_config.json";

// config_dir(app_id) / "app_config.json"; the folder is created on first use.
std::filesystem::path app_config_path(std::string_view app_id);

// Where an unreadable record is kept: "<path>.invalid-20261215T223005Z".
std::filesystem::path invalid_app_config_path(const std::filesystem::path& path,
                                              std::chrono::system_clock::time_point now);

namespace detail {

// The file's bytes, or none when there is no file.
xstd::Result<std::optional<std::string>> read_app_config_bytes(const std::filesystem::path& path);
// Logs that the file at `path` is not a valid record and renames it aside.
void set_invalid_app_config_aside(const std::filesystem::path& path, const xstd::Error& error);
// Logs that the file at `path` cannot be read.
void warn_unreadable_app_config(const std::filesystem::path& path, const xstd::Error& error);

}  // namespace detail

// The record in the file. Fails with the file system's error (a missing file
// too) or the reader's (the file is left as it is).
template <xstd::json::Readable T>
xstd::Result<T> read_app_config_state(std::string_view app_id) {
  const std::filesystem::path path = app_config_path(app_id);
  auto bytes = XTRY(xfile::read_whole_file(path));
  auto record = xstd::json::from_str<T>(bytes);
  if (!record) return std::unexpected(std::move(record).error().context("reading " + path.string()));
  return record;
}

// Start-up's read: the record in the file, or T's defaults as described above.
template <xstd::json::Readable T>
T load_app_config_state(std::string_view app_id) {
  const std::filesystem::path path = app_config_path(app_id);
  auto bytes = detail::read_app_config_bytes(path);
  if (!bytes) {
    detail::warn_unreadable_app_config(path, bytes.error());
    return T{};
  }
  if (!*bytes) return T{};
  auto record = xstd::json::from_str<T>(**bytes);
  if (!record) {
    detail::set_invalid_app_config_aside(path, record.error());
    return T{};
  }
  return std::move(*record);
}

// The record as the file's whole content, compact JSON.
template <xstd::json::Writable T>
std::string app_config_bytes(const T& record) {
  return xstd::json::to_string(record);
}

// Replaces the file with the record, atomically (see above). Blocking.
template <xstd::json::Writable T>
xstd::Result<void> write_app_config_state(std::string_view app_id, const T& record) {
  return xfile::write_whole_file(app_config_path(app_id), app_config_bytes(record));
}

}  // namespace lomira_ui::xapp
