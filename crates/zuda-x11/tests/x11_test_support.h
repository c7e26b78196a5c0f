#pragma once

// Shared by the X11 tests: a connection to the test's private server, waiting
// on it without sleeping, and stub programs.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "x_connection.h"
#include "zuda_x11/testing/x_server.h"

namespace zuda_x11 {

inline constexpr std::chrono::milliseconds kXBound{20'000};

inline std::unique_ptr<XConnection> open_test_connection() {
  testing::x_server();
  auto connection = XConnection::open();
  if (!connection) {
    ADD_FAILURE() << connection.error().report();
    return nullptr;
  }
  return *std::move(connection);
}

// Handles what the connection receives until `done` holds (true) or `bound`
// passes (false), waiting on its descriptor in between.
inline bool drain_until(XConnection& connection, const std::function<bool()>& done,
                        std::chrono::milliseconds bound = kXBound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (true) {
    if (!connection.drain()) return done();
    if (done()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // In slices: a round trip made by `done` may have read the awaited event
    // into Xlib's queue, and then the socket stays quiet.
    pollfd readable{.fd = connection.fd(), .events = POLLIN, .revents = 0};
    ::poll(&readable, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 50)));
  }
}

// Writes an executable script at `path`.
inline void write_stub(const std::filesystem::path& path, const std::string& script) {
  {
    std::ofstream out(path);
    out << script;
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

}  // namespace zuda_x11
