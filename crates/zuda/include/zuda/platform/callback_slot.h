#pragma once

// Callback slots: where a platform keeps a callback the application gave it,
// and how it calls one.
//
// A callback is taken out of its slot for the length of the call, so the
// code it runs may enter the platform again, store a replacement for it, or
// ask for the same callback (a nested call finds the slot empty and does
// nothing). What a slot keeps afterwards depends on its owner:
//   PlatformCallback - a replacement stored during the call stays; the
//                      callback that ran is dropped once it has returned;
//   WindowCallback   - the callback that ran is put back; a replacement
//                      stored during the call is dropped.
// Storing a callback drops the one it replaces at once, without running it.
// One-shot callbacks (a window's close) are taken out for good (take()).
//
// with_input_handler follows the window's rule for the input handler: it is
// absent while it runs, so a text-input request made from inside the call
// gets nothing.
//
// Slots live on the main thread and hold no lock: the platform's state is
// touched only there.

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "zuda/input/input_handler.h"

namespace zuda::platform {

// Which callback a slot keeps when a replacement arrives while its callback runs.
enum class WhileRunning : bool { KeepReplacement, RestoreRunning };

template <WhileRunning Rule, typename Signature>
class CallbackSlot;

template <WhileRunning Rule, typename R, typename... Args>
class CallbackSlot<Rule, R(Args...)> {
 public:
  using Callback = std::move_only_function<R(Args...)>;
  // What call() answers: whether a callback ran, or its result when it did.
  using Outcome = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;

  bool has_value() const { return static_cast<bool>(callback_); }

  // Stores `callback`; the one it replaces goes once the slot holds the new one.
  void set(Callback callback) { Callback replaced = std::exchange(callback_, std::move(callback)); }

  // Empties the slot, handing over what it held.
  Callback take() { return std::exchange(callback_, nullptr); }

  // Calls the stored callback with the slot empty meanwhile. Nothing (false,
  // or none) when the slot is empty.
  Outcome call(Args... args) {
    Callback running = take();
    if (!running) return Outcome{};
    PutBack put_back{*this, running};
    if constexpr (std::is_void_v<R>) {
      running(std::forward<Args>(args)...);
      return true;
    } else {
      return Outcome(running(std::forward<Args>(args)...));
    }
  }

 private:
  // Puts the callback that ran back by the slot's rule, also when the call
  // leaves by an exception.
  struct PutBack {
    CallbackSlot& slot;
    Callback& running;
    ~PutBack() {
      if (Rule == WhileRunning::RestoreRunning || !slot.callback_) {
        Callback replacement = std::exchange(slot.callback_, std::move(running));
      }
    }
  };

  Callback callback_;
};

// A callback of the platform object: a replacement stored while it runs stays.
template <typename Signature>
using PlatformCallback = CallbackSlot<WhileRunning::KeepReplacement, Signature>;

// A callback of a platform window: the callback that ran is put back.
template <typename Signature>
using WindowCallback = CallbackSlot<WhileRunning::RestoreRunning, Signature>;

// Runs `op(PlatformInputHandler&)` with the handler held in `slot` taken out
// meanwhile, then puts it back (a handler installed during the call is
// dropped). None when no handler is held; the result of `op` otherwise (true
// for an `op` that returns nothing).
template <typename Op>
auto with_input_handler(std::optional<input::PlatformInputHandler>& slot, Op&& op) {
  using R = std::invoke_result_t<Op&, input::PlatformInputHandler&>;
  using Outcome = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;
  std::optional<input::PlatformInputHandler> running = std::exchange(slot, std::nullopt);
  if (!running) return Outcome{};
  struct PutBack {
    std::optional<input::PlatformInputHandler>& slot;
    std::optional<input::PlatformInputHandler>& running;
    ~PutBack() { std::optional<input::PlatformInputHandler> replacement = std::exchange(slot, std::move(running)); }
  } put_back{slot, running};
  if constexpr (std::is_void_v<R>) {
    op(*running);
    return Outcome{true};
  } else {
    return Outcome(op(*running));
  }
}

}  // namespace zuda::platform
