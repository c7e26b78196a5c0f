#pragma once

// Misuse of the framework stops the program: fatal() writes a log line with the
// caller's location and the message, then a backtrace, to standard error and
// aborts. It never depends on NDEBUG. Death tests match on the message.

#include <string>
#include <string_view>

#include "xlog/location.h"

namespace xlog {

[[noreturn]] void fatal(std::string_view message, Location caller = Location::current());

// Writes the current call stack to standard error, one frame per line.
void write_backtrace();
// The same, to the given file descriptor (callers that report on standard
// output flush their stdio buffer first).
void write_backtrace(int fd);
// The same as text, one frame per line, for messages that carry the stack.
// It allocates, unlike write_backtrace.
std::string backtrace_text();

}  // namespace xlog
