/*
 * Saves a variable's value on construction, changes it, and restores it on destruction.
 */
#include "xlog/testing/scoped_env.h"

#include <cstdlib>
#include <utility>

namespace xlog::testing {
namespace {

void set_env(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

// None means unset, which is kept apart from a variable that is set to empty text.
std::optional<std::string> current(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

// `before_` reads `name_`, since the parameter has been moved from; the member order in the class
// makes this work.
ScopedEnv::ScopedEnv(std::string name, std::optional<std::string_view> value)
    : name_(std::move(name)), before_(current(name_)) {
  set(value);
}

ScopedEnv::~ScopedEnv() { set_env(name_, before_); }

void ScopedEnv::set(std::optional<std::string_view> value) const {
  set_env(name_, value ? std::optional<std::string>(*value) : std::nullopt);
}

}  // namespace xlog::testing
