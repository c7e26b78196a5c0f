#pragma once

// The coroutine's try: returns a failed result's error from the enclosing
// coroutine, else goes on with the result untouched, its value where it was.
// It takes a named result, or an expression whose value is not needed:
//
//   auto reply = co_await std::move(sending);
//   XCO_TRY(reply);
//   consume(*reply);
//   XCO_TRY(xstd::utf8::validate(text));
//
// XCO_TRY_CONTEXT wraps the error in a message, built only on failure:
//
//   XCO_TRY_CONTEXT(list, fmt::format("{} request models error", label));
//
// Either works on xstd::Result and on any std::expected (the context form on
// one whose error is an xstd::Error). Outside coroutines, XTRY (xstd/error.h)
// does the same and yields the value.

#include <expected>
#include <utility>

#define XCO_TRY(...)                                                \
  do {                                                              \
    if (auto&& xco_try_result_ = (__VA_ARGS__); !xco_try_result_)   \
      co_return std::unexpected(std::move(xco_try_result_).error()); \
  } while (false)

#define XCO_TRY_CONTEXT(result, message)                                            \
  do {                                                                              \
    if (auto&& xco_try_result_ = (result); !xco_try_result_)                        \
      co_return std::unexpected(std::move(xco_try_result_).error().context(message)); \
  } while (false)
