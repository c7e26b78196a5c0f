/*
 * Checks that a capture sees records from other threads and that waits end properly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "xlog/testing/log_capture.h"
#include "xlog/xlog.h"

namespace xlog {
namespace {

using namespace std::chrono_literals;

TEST(LogCapture, WaitsForAMessageLoggedOnAnotherThread) {
  testing::LogCapture capture;
  std::thread logger([] { XLOG_TRACE("transfer 7: receiving paused"); });
  EXPECT_TRUE(capture.wait_for_message("receiving paused", 60s));
  // Joined after the wait, so the wait itself may have to block for the record.
  logger.join();
  EXPECT_TRUE(capture.wait_for_message("transfer 7", 0ms)) << "a message logged before the wait counts at once";
  // Nothing logs this text, so the bound runs out.
  EXPECT_FALSE(capture.wait_for_message("resumed", 1ms));
}

}  // namespace
}  // namespace xlog
