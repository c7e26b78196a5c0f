#include "support/zenity_stub.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "xlog/fatal.h"

namespace lomira_ai_chat::tests {
namespace {

std::filesystem::path stub_folder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr) xlog::fatal("the tests run with HOME set (secret-service-session)");
  return std::filesystem::path(home) / "zenity-stub";
}

std::string search_path_after(const std::filesystem::path& folder) {
  const char* path = std::getenv("PATH");
  return folder.string() + (path != nullptr ? std::string(":") + path : std::string());
}

// `text` as one word of the shell: inside single quotes, each quote closed,
// escaped and opened again.
std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

ZenityStub::ZenityStub(const std::vector<std::filesystem::path>& answer)
    : folder_(stub_folder()), path_("PATH", search_path_after(folder_)) {
  std::filesystem::create_directories(folder_);
  // The dialog's answer as zenity prints it: the chosen files joined by the
  // separator it was given, then a line feed.
  std::string chosen;
  for (const std::filesystem::path& file : answer) chosen += " " + shell_quoted(file.string());
  const std::filesystem::path script = folder_ / "zenity";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << shell_quoted((folder_ / "arguments").string())
                        << "\nfor argument; do case $argument in --separator=*) separator=${argument#--separator=};; "
                           "esac; done\nbetween=\nfor chosen in"
                        << chosen << "; do printf '%s%s' \"$between\" \"$chosen\"; between=$separator; done\n"
                        << "[ -z \"$between\" ] || printf '\\n'\n";
  if (::chmod(script.c_str(), 0755) != 0) xlog::fatal("cannot make " + script.string() + " runnable");
}

std::vector<std::string> ZenityStub::arguments() const {
  std::ifstream in(folder_ / "arguments");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace lomira_ai_chat::tests
