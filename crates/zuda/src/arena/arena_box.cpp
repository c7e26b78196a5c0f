#include "zuda/arena/arena_box.h"

#include <unistd.h>

#include <cstdio>

#include "xlog/fatal.h"

namespace zuda::arena::detail {

void stop_invalid_access(bool moved_from, xlog::Location caller) {
  if (moved_from) xlog::fatal("attempted to use a moved-from ArenaBox", caller);
  // The stack goes to standard output whatever the environment asks of
  // backtraces; fatal() then adds its own on standard error.
  std::fputs("Invalid access detected. Stacktrace:\n", stdout);
  std::fflush(stdout);
  xlog::write_backtrace(STDOUT_FILENO);
  std::fputs("\n", stdout);
  std::fflush(stdout);
  xlog::fatal("attempted to dereference an ArenaRef after its Arena was cleared", caller);
}

}  // namespace zuda::arena::detail
