#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

namespace xlog {

// A place in the source. Functions that report on behalf of their caller take
// `Location caller = Location::current()`, so the default is filled in at the
// call site. Paths are relative to the repository (the build maps them).
struct Location {
  std::string_view file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  static constexpr Location current(
      std::source_location here = std::source_location::current()) {
    return Location{here.file_name(), here.line(), here.column()};
  }
};

}  // namespace xlog
