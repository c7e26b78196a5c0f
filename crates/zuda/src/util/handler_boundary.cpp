/*
 * Ends the process with the current exception's message; call it only while handling one, since
 * the bare throw otherwise terminates without the message.
 */
#include "zuda/util/handler_boundary.h"

#include <exception>
#include <string>

#include <fmt/core.h>

#include "xlog/fatal.h"

namespace zuda::util {

void exception_escaped(std::string_view boundary, xlog::Location where) noexcept {
  std::string what = "an exception of unknown type";
  try {
    throw;
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
  }
  xlog::fatal(fmt::format("exception escaped {}: {}", boundary, what), where);
}

}  // namespace zuda::util
