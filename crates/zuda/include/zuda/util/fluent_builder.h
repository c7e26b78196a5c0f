#pragma once

// FluentBuilder<Self>: conditional steps for builder chains.
//
// A builder type derives from FluentBuilder<itself> to gain five steps that
// keep a chain going while applying a change only under a condition:
//
//   Div row = std::move(div)
//                 .when(selected, [](Div d) { return std::move(d).bg(accent); })
//                 .when_some(icon, [](Div d, Icon i) { return std::move(d).child(std::move(i)); });
//
// Each step consumes the value and returns a value of the same type. The chosen
// callback runs exactly once, before the step returns; a callback not chosen
// never runs. The item of `when_some` and `when_some_else` is moved into its
// callback. Nothing is stored.

#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace zuda::util {

// A step that takes the value and returns it (or something that becomes it).
template <typename F, typename Self>
concept BuilderStep =
    std::invocable<F, Self&&> && std::convertible_to<std::invoke_result_t<F, Self&&>, Self>;

// A step that also takes an item.
template <typename F, typename Self, typename Item>
concept BuilderItemStep = std::invocable<F, Self&&, Item&&> &&
                          std::convertible_to<std::invoke_result_t<F, Self&&, Item&&>, Self>;

template <typename Self>
class FluentBuilder {
 public:
  // Always applies `step`.
  template <BuilderStep<Self> Step>
  Self then(Step&& step) && {
    return std::invoke(std::forward<Step>(step), std::move(self()));
  }

  // Applies `step` when `condition` holds.
  template <BuilderStep<Self> Step>
  Self when(bool condition, Step&& step) && {
    if (condition) return std::invoke(std::forward<Step>(step), std::move(self()));
    return std::move(self());
  }

  // Applies `step` with the item when there is one.
  template <typename Item, BuilderItemStep<Self, Item> Step>
  Self when_some(std::optional<Item> item, Step&& step) && {
    if (item) return std::invoke(std::forward<Step>(step), std::move(self()), std::move(*item));
    return std::move(self());
  }

  // Applies `step` when `condition` holds, `otherwise` when it does not.
  template <BuilderStep<Self> Step, BuilderStep<Self> Otherwise>
  Self when_else(bool condition, Step&& step, Otherwise&& otherwise) && {
    if (condition) return std::invoke(std::forward<Step>(step), std::move(self()));
    return std::invoke(std::forward<Otherwise>(otherwise), std::move(self()));
  }

  // Applies `step` with the item when there is one, `otherwise` when there is none.
  template <typename Item, BuilderItemStep<Self, Item> Step, BuilderStep<Self> Otherwise>
  Self when_some_else(std::optional<Item> item, Step&& step, Otherwise&& otherwise) && {
    if (item) return std::invoke(std::forward<Step>(step), std::move(self()), std::move(*item));
    return std::invoke(std::forward<Otherwise>(otherwise), std::move(self()));
  }

 private:
  Self& self() noexcept {
    static_assert(std::derived_from<Self, FluentBuilder>, "Self must derive from FluentBuilder<Self>");
    return static_cast<Self&>(*this);
  }
};

}  // namespace zuda::util
