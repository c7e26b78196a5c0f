/*
 * Answers where the application keeps its data: the data folder, the database file and the files
 * folder. The last two go through a function-static CreatedDir, which makes the folder at the
 * first request and remembers it for the rest of the process.
 */
#include "lomira_ai_chat/paths.h"

#include <mutex>
#include <optional>
#include <string>

#include "xdirs/data_dir.h"
#include "xdirs/private_dirs.h"

namespace lomira_ai_chat {
namespace {

// Creates `dir` and its missing parents, each for the user alone. Folders
// that exist keep their permissions.
xstd::Result<void> create_private_dirs(const std::filesystem::path& dir) {
  // A set value here is the failure, and an empty one means the folders exist.
  if (const auto failed = xdirs::create_private_dirs(dir)) {
    return xstd::fail("{} (os error {}), path={}", failed->error.message(), failed->error.value(), failed->at.string());
  }
  return {};
}

// A folder created on first use, remembered once it exists.
class CreatedDir {
 public:
  CreatedDir(const char* name, const char* failure) : name_(name), failure_(failure) {}

  xstd::Result<std::filesystem::path> get() {
    // Held while the folder is made, so of two threads asking at once the second finds it created.
    std::lock_guard guard(lock_);
    if (created_) return *created_;
    auto dir = DATA_DIR() / name_;
    // A failure leaves created_ empty, so the next call tries again.
    if (auto made = create_private_dirs(dir); !made) return std::unexpected(std::move(made).error().context(failure_));
    created_ = std::move(dir);
    return *created_;
  }

 private:
  const char* name_;
  const char* failure_;
  std::mutex lock_;
  std::optional<std::filesystem::path> created_;
};

}  // namespace

std::filesystem::path DataDir::operator()() const {
  static const std::filesystem::path dir = xdirs::data_dir("Lomira-AI-Chat");
  return dir;
}

xstd::Result<std::filesystem::path> MainDbPath::operator()() const {
  static CreatedDir dir("db", "db dir should be created");
  auto folder = dir.get();
  if (!folder) return folder;
  // Only the folder is created here, not the database file.
  return *folder / "main.sqlite";
}

xstd::Result<std::filesystem::path> FilesDir::operator()() const {
  static CreatedDir dir("files", "files dir should be created");
  return dir.get();
}

}  // namespace lomira_ai_chat
