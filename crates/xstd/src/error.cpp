/*
 * Keeps an error as a chain of messages, outermost context first and root cause last, and renders
 * it as one report.
 */
#include "xstd/error.h"

namespace xstd {

Error::Error(std::string message) { chain_.push_back(std::move(message)); }

Error Error::context(std::string message) && {
  context_(std::move(message));
  return std::move(*this);
}

Error& Error::context_(std::string message) {
  chain_.insert(chain_.begin(), std::move(message));
  return *this;
}

std::string Error::report() const {
  std::string out = chain_.front();
  if (chain_.size() == 1) return out;
  out += "\n\nCaused by:";
  if (chain_.size() == 2) {
    out += "\n    ";
    out += chain_[1];
    return out;
  }
  // Causes count from 0, so a chain of three messages lists 0 and 1.
  for (std::size_t i = 1; i < chain_.size(); ++i) out += fmt::format("\n    {}: {}", i - 1, chain_[i]);
  return out;
}

}  // namespace xstd
