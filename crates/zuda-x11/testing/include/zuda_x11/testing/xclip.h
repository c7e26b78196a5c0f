#pragma once

// xclip, another program on the clipboard, against the process's private X
// server. Each call blocks until xclip has done its part, so call them off
// the thread that serves the application's clipboard (a background task).
//
//   std::optional<std::string> text = xclip_output("UTF8_STRING");
//   XclipOwner owner("copied elsewhere");   // xclip holds the clipboard
//
// Each takes the selection too: "clipboard" (CLIPBOARD) or "primary".

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace zuda_x11::testing {

// What xclip reads from the clipboard as `target` (its bytes, or the target
// names one per line for TARGETS); none when xclip fails.
std::optional<std::string> xclip_output(std::string_view target, std::string_view selection = "clipboard");

// xclip holding `bytes` as `target` on the clipboard until another program
// takes it (then xclip ends by itself) or this owner goes (it is stopped).
class XclipOwner {
 public:
  // Returns once xclip owns the clipboard; stops the program when it does
  // not come to own it.
  explicit XclipOwner(std::string_view bytes, std::string_view target = "UTF8_STRING",
                      std::string_view selection = "clipboard");
  ~XclipOwner();
  XclipOwner(const XclipOwner&) = delete;
  XclipOwner& operator=(const XclipOwner&) = delete;

  // Whether xclip has ended (it has lost the clipboard); waits at most
  // `bound_ms` for it.
  bool ended(int bound_ms);

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
};

}  // namespace zuda_x11::testing
