/*
 * Renders an error's chain as one quoted line and picks a cause from that chain; entry 0 is the
 * error's own message and the causes follow from entry 1.
 */
#include "provider/debug_error.h"

#include <algorithm>

#include "xstd/shared_string.h"

namespace ai::provider {

std::string debug_error(const xstd::Error& error) {
  const auto chain = error.chain();
  std::string out = "Error { message: " + xstd::debug_quoted(chain.front());
  if (chain.size() > 1) {
    out += ", causes: [";
    for (std::size_t i = 1; i < chain.size(); ++i) {
      if (i > 1) out += ", ";
      out += xstd::debug_quoted(chain[i]);
    }
    out += "]";
  }
  return out + " }";
}

const std::string* innermost_cause(const xstd::Error& failure, std::size_t depth) {
  const auto chain = failure.chain();
  // A chain of one entry holds just the message.
  if (chain.size() < 2) return nullptr;
  return &chain[std::min(chain.size() - 1, depth)];
}

}  // namespace ai::provider
