#pragma once

// Reading a reply body as page text, the way the link and search helpers
// want it: a failed read keeps what came before it, and a body longer than
// a limit is cut there and dropped, which ends its transfer.

#include <cstddef>
#include <limits>
#include <string>

#include "http_client/async_body.h"
#include "zuda/future/future.h"

namespace ai::xmessage_content {

struct BodyText {
  // Valid UTF-8 text: the bytes read, cut back to the last whole character
  // when the body was cut; empty when they are not UTF-8 text.
  std::string text;
  // More than `limit` bytes came: the rest was never read.
  bool cut = false;
};

// A limit no body reaches.
inline constexpr std::size_t kWholeBody = std::numeric_limits<std::size_t>::max() - 1;

zuda::future::Future<BodyText> read_body_text(http_client::AsyncBody body, std::size_t limit);

}  // namespace ai::xmessage_content
