#pragma once

// An environment variable set for one scope of a test, put back as it was
// when the scope ends, so the tests after it in the process see the
// environment they started with:
//
//   xlog::testing::ScopedEnv path("PATH", "/nonexistent");
//   xlog::testing::ScopedEnv display("DISPLAY", std::nullopt);  // unset
//
// Setting the variable again while the object lives (set()) keeps the value
// to put back. Not for state read once per process: that needs a process of
// its own (xlog/testing/fresh_process.h).

#include <optional>
#include <string>
#include <string_view>

namespace xlog::testing {

class ScopedEnv {
 public:
  // `value` none: unset.
  ScopedEnv(std::string name, std::optional<std::string_view> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void set(std::optional<std::string_view> value) const;

 private:
  std::string name_;
  std::optional<std::string> before_;
};

}  // namespace xlog::testing
