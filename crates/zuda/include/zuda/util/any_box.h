#pragma once

// An owned value of any type that knows its type. The entity store keeps every
// state in one, globals and queued events live in them too. A box is moved,
// never copied: moving it moves one pointer and leaves the value where it is,
// so references into a boxed value stay valid while the box travels.
//
//   auto box = util::AnyBox::make<Counter>(3);
//   if (Counter* counter = box.downcast<Counter>()) ++counter->value;

#include <memory>
#include <type_traits>
#include <utility>

#include "xstd/type_id.h"

namespace zuda::util {

class AnyBox {
 public:
  // An empty box.
  AnyBox() = default;

  template <typename T, typename... Args>
  static AnyBox make(Args&&... args) {
    return AnyBox(std::make_unique<Typed<T>>(std::in_place, std::forward<Args>(args)...));
  }

  // Builds the value in place from what `make_value` returns, so values that
  // can be neither copied nor moved can be boxed too.
  template <typename F>
  static AnyBox from_fn(F&& make_value) {
    using T = std::invoke_result_t<F&&>;
    return AnyBox(std::make_unique<Typed<T>>(FromFn{}, std::forward<F>(make_value)));
  }

  bool has_value() const { return holder_ != nullptr; }
  explicit operator bool() const { return has_value(); }

  // The type of the boxed value. The box must not be empty.
  xstd::TypeId type_id() const { return holder_->type; }

  template <typename T>
  bool is() const {
    return holder_ != nullptr && holder_->type == xstd::TypeId::of<T>();
  }

  // The value when it is a T, else null.
  template <typename T>
  T* downcast() {
    return is<T>() ? static_cast<T*>(holder_->value) : nullptr;
  }
  template <typename T>
  const T* downcast() const {
    return is<T>() ? static_cast<const T*>(holder_->value) : nullptr;
  }

  // Destroys the value, leaving the box empty.
  void reset() { holder_.reset(); }

 private:
  struct Holder {
    explicit Holder(xstd::TypeId type) : type(type) {}
    virtual ~Holder() = default;
    xstd::TypeId type;
    void* value = nullptr;
  };

  struct FromFn {};

  template <typename T>
  struct Typed final : Holder {
    template <typename... Args>
    explicit Typed(std::in_place_t, Args&&... args)
        : Holder(xstd::TypeId::of<T>()), stored(std::forward<Args>(args)...) {
      this->value = &stored;
    }
    template <typename F>
    Typed(FromFn, F&& make_value) : Holder(xstd::TypeId::of<T>()), stored(std::forward<F>(make_value)()) {
      this->value = &stored;
    }
    T stored;
  };

  explicit AnyBox(std::unique_ptr<Holder> holder) : holder_(std::move(holder)) {}

  std::unique_ptr<Holder> holder_;
};

}  // namespace zuda::util
