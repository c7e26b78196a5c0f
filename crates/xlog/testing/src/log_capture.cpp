/*
 * Copies every record the process's logger receives into each LogCapture alive at that moment. The
 * first capture installs one shared forwarder, and captures attach to it on construction and
 * detach on destruction. Delivery takes the forwarder's lock and then the capture's, so code
 * holding a capture's lock must not call into the forwarder.
 */
#include "xlog/testing/log_capture.h"

#include <algorithm>

#include "xlog/fatal.h"
#include "xlog/xlog.h"

namespace xlog::testing {
namespace {

class ForwardingLogger final : public Logger {
 public:
  bool enabled(Level, std::string_view) const override { return true; }

  void log(const Record& record) override {
    std::lock_guard lock(lock_);
    // The lock stays held during delivery, so detach() waits for a running add() and no capture is
    // destroyed while it is being filled.
    for (auto* capture : captures_) capture->add(record);
  }

  void attach(LogCapture* capture) {
    std::lock_guard lock(lock_);
    captures_.push_back(capture);
  }

  void detach(LogCapture* capture) {
    std::lock_guard lock(lock_);
    std::erase(captures_, capture);
  }

 private:
  std::mutex lock_;
  std::vector<LogCapture*> captures_;
};

ForwardingLogger& forwarding_logger() {
  // A static's initializer runs once even when threads race to it. The facade owns the logger
  // until the process ends, so the raw pointer stays valid.
  static ForwardingLogger* installed = [] {
    auto logger = std::make_unique<ForwardingLogger>();
    auto* raw = logger.get();
    if (!set_logger(std::move(logger))) fatal("a logger other than the test capture is installed");
    set_max_level(LevelFilter::Trace);
    return raw;
  }();
  return *installed;
}

}  // namespace

LogCapture::LogCapture() { forwarding_logger().attach(this); }

// Detaching happens in the destructor's body, before the mutex and the records are destroyed.
LogCapture::~LogCapture() { forwarding_logger().detach(this); }

void LogCapture::add(const Record& record) {
  {
    std::lock_guard lock(lock_);
    // The texts are copied because the record holds views that may not outlive the logging call.
    records_.push_back(CapturedRecord{
        .level = record.level,
        .target = std::string(record.target),
        .module_path = record.module_path ? std::optional(std::string(*record.module_path)) : std::nullopt,
        .file = record.file ? std::optional(std::string(*record.file)) : std::nullopt,
        .line = record.line,
        .message = std::string(record.message),
    });
  }
  // Notifying after the lock is released lets a woken waiter take it at once.
  added_.notify_all();
}

bool LogCapture::wait_for_message(std::string_view text, std::chrono::milliseconds bound) const {
  std::unique_lock lock(lock_);
  // The predicate is tested before any waiting, so an earlier match returns immediately and a
  // bound of 0 ms works as a poll. Records removed by clear() no longer count.
  return added_.wait_for(lock, bound, [&] {
    return std::ranges::any_of(records_, [&](const CapturedRecord& record) {
      return record.message.find(text) != std::string::npos;
    });
  });
}

std::vector<CapturedRecord> LogCapture::records() const {
  std::lock_guard lock(lock_);
  return records_;
}

std::vector<std::string> LogCapture::messages() const {
  std::lock_guard lock(lock_);
  std::vector<std::string> out;
  for (const auto& record : records_) out.push_back(record.message);
  return out;
}

std::vector<std::string> LogCapture::messages(Level level) const {
  std::lock_guard lock(lock_);
  std::vector<std::string> out;
  for (const auto& record : records_) {
    if (record.level == level) out.push_back(record.message);
  }
  return out;
}

void LogCapture::clear() {
  std::lock_guard lock(lock_);
  records_.clear();
}

}  // namespace xlog::testing
