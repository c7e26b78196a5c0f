#pragma once

// Where the application keeps its data. Each location is computed on first
// use; the folders are created then, with their missing parents, for the
// user alone (0700), since they hold the chat history.
//
//   auto db_path = lomira_ai_chat::MAIN_DB_PATH();   // Result<path>
//
// A folder that cannot be created is an error ("db dir should be created",
// "files dir should be created", over the system's reason); a later call
// tries again. Safe to call from any thread.

#include <filesystem>

#include "xstd/error.h"

namespace lomira_ai_chat {

// The application's data folder: xdirs::data_dir("Lomira-AI-Chat"). Not
// created by itself.
struct DataDir {
  std::filesystem::path operator()() const;
};
inline constexpr DataDir DATA_DIR;

// The chat database, "db/main.sqlite" in DATA_DIR; its folder is created.
struct MainDbPath {
  xstd::Result<std::filesystem::path> operator()() const;
};
inline constexpr MainDbPath MAIN_DB_PATH;

// The attachments and generated files, "files" in DATA_DIR; created.
struct FilesDir {
  xstd::Result<std::filesystem::path> operator()() const;
};
inline constexpr FilesDir FILES_DIR;

}  // namespace lomira_ai_chat
