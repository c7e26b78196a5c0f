/*
 * Checks the try macros inside coroutines: a value lets the body go on, an error ends it early and
 * becomes the coroutine's result. Eager is the coroutine type that makes this observable without a
 * scheduler, since calling one of the tried_ functions runs its body at once and take() then reads
 * the result from the frame. The tried_ functions each put one kind of result through a macro and
 * set the shared flag `went_past_try` behind it, except the one that counts messages. The table
 * test resets that flag before each case.
 */
#include <gtest/gtest.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "xstd/co_try.h"
#include "xstd/error.h"

namespace xstd {
namespace {

// The least coroutine that returns a value: it runs to its end at once and
// keeps what it returned until the caller takes it.
template <typename T>
class Eager {
 public:
  struct promise_type {
    std::optional<T> value;
    Eager get_return_object() { return Eager(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    // Suspending at the end keeps the frame, and the value in its promise, alive for take().
    // Without it the frame would be freed when the body ends, and the destructor would destroy it
    // again.
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_value(T returned) { value = std::move(returned); }
    void unhandled_exception() { std::terminate(); }
  };

  // The holder owns the frame, so a copy would destroy it twice. Declaring this also removes the
  // implicit move; get_return_object still works because its result is constructed in place.
  Eager(const Eager&) = delete;
  ~Eager() { frame_.destroy(); }

  // What the coroutine returned (it has run to its end).
  T take() && { return *std::move(frame_.promise().value); }

 private:
  explicit Eager(std::coroutine_handle<promise_type> frame) : frame_(frame) {}
  std::coroutine_handle<promise_type> frame_;
};

// Each case records in `went_past_try` whether it went past its try.
bool went_past_try = false;

Eager<Result<int>> tried_int(Result<int> given) {
  XCO_TRY(given);
  went_past_try = true;
  co_return *given + 1;
}

Eager<Result<int>> tried_int_with_context(Result<int> given) {
  XCO_TRY_CONTEXT(given, "adding one");
  went_past_try = true;
  co_return *given + 1;
}

Eager<Result<std::unique_ptr<int>>> tried_move_only(Result<std::unique_ptr<int>> given) {
  XCO_TRY(given);
  went_past_try = true;
  // Moves out of `given` after the try, so the macro must leave the value where it was.
  co_return std::move(*given);
}

Eager<Result<void>> tried_void(Result<void> given) {
  // Passes the macro an rvalue with no value to read afterwards, unlike the cases that use `given`
  // again.
  XCO_TRY_CONTEXT(std::move(given), "checking");
  went_past_try = true;
  co_return Result<void>();
}

// The error type here is a plain string, so the macro cannot depend on Error.
Eager<std::expected<int, std::string>> tried_other_error(std::expected<int, std::string> given) {
  XCO_TRY(given);
  went_past_try = true;
  co_return *given * 2;
}

int messages_built = 0;

std::string counted_message() {
  ++messages_built;
  return "counted";
}

Eager<Result<int>> tried_with_counted_message(Result<int> given) {
  XCO_TRY_CONTEXT(given, counted_message());
  co_return *given;
}

TEST(CoTry, BuildsTheContextMessageOnlyOnFailure) {
  EXPECT_EQ(tried_with_counted_message(1).take(), 1);
  // Still zero after a success: the macro must not evaluate its message argument until there is an
  // error, which an ordinary function argument could not manage.
  EXPECT_EQ(messages_built, 0);
  EXPECT_EQ(tried_with_counted_message(fail("no")).take().error().message(), "counted");
  EXPECT_EQ(messages_built, 1);
}

TEST(CoTry, GoesOnWithAValueAndReturnsAnErrorWithItsChain) {
  struct Case {
    const char* name;
    std::function<bool()> check;  // runs the coroutine and checks what it returned
    bool goes_on;
  };
  // Two links deep, so that a case can tell a kept chain from one cut down to its outer message.
  const Error failure = Error("root").context("middle");
  const Case cases[] = {
      {"value passes through", [] { return tried_int(2).take() == Result<int>(3); }, true},
      {"error returns early, chain kept",
       [&] { return tried_int(std::unexpected(failure)).take().error() == failure; },
       false},
      {"context wraps the error",
       [&] {
         const auto failed = tried_int_with_context(std::unexpected(failure)).take();
         return !failed && failed.error().report() == "adding one\n\nCaused by:\n    0: middle\n    1: root";
       },
       false},
      {"value passes under a context", [] { return tried_int_with_context(4).take() == Result<int>(5); }, true},
      {"move-only value stays usable",
       [] {
         auto moved = tried_move_only(std::make_unique<int>(7)).take();
         return moved && **moved == 7;
       },
       true},
      {"move-only error case",
       [&] { return tried_move_only(std::unexpected(failure)).take().error() == failure; },
       false},
      {"void result passes", [] { return tried_void(Result<void>()).take().has_value(); }, true},
      {"void result fails with context",
       [] { return tried_void(fail("no")).take().error().report() == "checking\n\nCaused by:\n    no"; },
       false},
      {"other error type passes", [] { return tried_other_error(3).take() == 6; }, true},
      {"other error type returns",
       [] { return tried_other_error(std::unexpected(std::string("bad"))).take().error() == "bad"; },
       false},
  };
  for (const Case& c : cases) {
    went_past_try = false;
    EXPECT_TRUE(c.check()) << c.name;
    // Checked besides the result, because a body that ran on after an error could still return the
    // expected one.
    EXPECT_EQ(went_past_try, c.goes_on) << c.name;
  }
}

}  // namespace
}  // namespace xstd
