#pragma once

// A `zenity` first on PATH, standing in for the desktop's file dialog: every
// dialog the program opens answers at once with the given files, as a user
// who picked them and pressed OK, printed as zenity prints them (joined by
// the separator it is given). It records its arguments, one per line.
//
//   ZenityStub zenity({photo, notes});
//   ... the program asks for files ...
//   EXPECT_THAT(zenity.arguments(), Contains("--multiple"));

#include <filesystem>
#include <string>
#include <vector>

#include "xlog/testing/scoped_env.h"

namespace lomira_ai_chat::tests {

class ZenityStub {
 public:
  explicit ZenityStub(const std::vector<std::filesystem::path>& answer);
  ZenityStub(const ZenityStub&) = delete;
  ZenityStub& operator=(const ZenityStub&) = delete;

  // The arguments of the last dialog; empty while none has opened.
  std::vector<std::string> arguments() const;

 private:
  std::filesystem::path folder_;
  xlog::testing::ScopedEnv path_;
};

}  // namespace lomira_ai_chat::tests
