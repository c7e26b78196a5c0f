#pragma once

// XdndSource: the dragging side of XDND (version 5), as a file manager
// speaks it, on a connection and a thread of its own against the process's
// private X server. The test moves the drag; the source's thread hands the
// offered data to whoever asks for it (XdndSelection) and records the
// target's answers.
//
//   XdndSource source({"text/uri-list"}, "file:///tmp/a%20b.txt\r\n");
//   source.enter(window);
//   source.move(window, 150, 80);              // root coordinates
//   source.wait_for_answers(1);                // "status accept copy"
//   source.drop(window);
//
// Threads: any; the source stops and disconnects when it is destroyed.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zuda_x11::testing {

class XdndSource {
 public:
  // Offers `types` (MIME type names); "text/uri-list" is answered with
  // `uri_list`, every other type is refused when asked for.
  XdndSource(std::vector<std::string> types, std::string uri_list);
  ~XdndSource();
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;

  // The drag messages to `target`, sent in order.
  void enter(std::uint32_t target);
  void move(std::uint32_t target, int root_x, int root_y);
  void leave(std::uint32_t target);
  void drop(std::uint32_t target);

  // The target's answers, in order: "status accept copy", "status refuse",
  // "finished accept copy", "finished refuse".
  std::vector<std::string> answers() const;
  // Waits at most `bound` until `count` answers have come; true when they have.
  bool wait_for_answers(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(20)) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuda_x11::testing
