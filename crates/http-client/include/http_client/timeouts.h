#pragma once

// A request's own time limits, stored in its extensions; a limit left unset
// is the client's (or none). Each limit that runs out ends the exchange with
// an error that says the operation timed out.
//
//   auto request = Request::builder()
//                      .uri(url)
//                      .extension(Timeouts{.idle = 20s, .total = 2min})
//                      .body({});

#include <chrono>
#include <optional>
#include <string_view>

namespace http_client {

// How the error of a run-out idle limit ends ("Operation timed out after
// 300000 milliseconds without data"), for callers that tell a silent server
// from other failures.
inline constexpr std::string_view kIdleTimeoutEnd = "milliseconds without data";

struct Timeouts {
  // Opening one connection (name resolution and TLS included).
  std::optional<std::chrono::milliseconds> connect = std::nullopt;
  // The longest silence between two bytes received (or sent, while a body
  // goes out), the head's wait included. Time in which the transfer stood
  // paused because its reader did not keep up, or its upload reader had
  // nothing yet, does not count.
  std::optional<std::chrono::milliseconds> idle = std::nullopt;
  // The whole exchange, every redirect and the body read to its end
  // included; replaces the client's own total.
  std::optional<std::chrono::milliseconds> total = std::nullopt;
};

}  // namespace http_client
