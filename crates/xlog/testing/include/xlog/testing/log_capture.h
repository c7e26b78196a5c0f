#pragma once

// Captures log records for a test's duration:
//
//   xlog::testing::LogCapture capture;
//   run_something();
//   EXPECT_THAT(capture.messages(), Contains("timed out waiting on app shutdown"));
//
// The first capture installs a forwarding logger for the rest of the process
// (a process has one logger), which accepts every level. Captures may nest;
// each sees the records logged while it is alive. Records logged on other
// threads can be waited for:
//
//   ASSERT_TRUE(capture.wait_for_message("receiving paused", 60s));

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xlog/line_logger.h"
#include "xlog/xlog.h"

namespace xlog::testing {

struct CapturedRecord {
  Level level;
  std::string target;
  std::optional<std::string> module_path;
  std::optional<std::string> file;
  std::optional<std::uint32_t> line;
  std::string message;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<CapturedRecord> records() const;
  std::vector<std::string> messages() const;
  // Records at `level` only.
  std::vector<std::string> messages(Level level) const;
  // Waits at most `bound` for a record whose message contains `text`; true
  // once one has been captured.
  bool wait_for_message(std::string_view text, std::chrono::milliseconds bound) const;
  void clear();

  void add(const Record& record);

 private:
  mutable std::mutex lock_;
  mutable std::condition_variable added_;
  std::vector<CapturedRecord> records_;
};

}  // namespace xlog::testing
