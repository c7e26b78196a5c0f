#pragma once

// An action is a named command value: key bindings resolve keystrokes to
// actions, menu items carry them and dispatch hands them to listeners.
//
// Every action of the system is a fieldless type named "<space>::<Type>",
// where the space is a short word chosen at the declaration:
//
//   namespace headless::menu::xaction {
//   ZUDA_ACTIONS(menu, SelectFirst, SelectLast, Cancel)  // "menu::SelectFirst", …
//   }
//
// declares the types and registers them at load time (action_registry.h).
// Action values travel as BoxedAction (std::unique_ptr<Action>) and are
// copied with boxed_clone(). Two fieldless actions are equal exactly when they
// have the same type, so "menu::Cancel" never equals "select::Cancel".
//
// A type declared by hand derives from UnitAction<Self>, names itself with
// `static constexpr std::string_view action_name`, may list
// `static constexpr std::array<std::string_view, N> deprecated_aliases`, and
// is registered with ZUDA_REGISTER_ACTION(Type) in its own namespace.

#include <concepts>
#include <memory>
#include <string>
#include <string_view>

#include "xstd/type_id.h"
#include "zuda/action/action_registry.h"

namespace zuda::action {

class Action {
 public:
  virtual ~Action() = default;

  // Identity of the concrete action type.
  virtual xstd::TypeId type_id() const = 0;
  virtual BoxedAction boxed_clone() const = 0;
  // True when `other` is of the same concrete type and equal to this action.
  virtual bool partial_eq(const Action& other) const = 0;
  // The registered name, e.g. "text_input::Backspace".
  virtual std::string_view name() const = 0;
  // The debug form: the type's own name, e.g. "Backspace".
  virtual std::string debug_text() const = 0;

  template <typename A>
  bool is() const {
    return type_id() == xstd::TypeId::of<A>();
  }
  // The concrete action, or null when this action is of another type.
  template <typename A>
  const A* as() const {
    return is<A>() ? static_cast<const A*>(this) : nullptr;
  }

 protected:
  Action() = default;
  Action(const Action&) = default;
  Action& operator=(const Action&) = default;
};

// The type part of an action name: "Backspace" of "text_input::Backspace".
constexpr std::string_view type_part(std::string_view action_name) {
  const auto separator = action_name.rfind("::");
  return separator == std::string_view::npos ? action_name : action_name.substr(separator + 2);
}

// The operations of a fieldless action type.
template <typename Self>
class UnitAction : public Action {
 public:
  xstd::TypeId type_id() const final { return xstd::TypeId::of<Self>(); }
  BoxedAction boxed_clone() const final { return std::make_unique<Self>(); }
  bool partial_eq(const Action& other) const final { return other.is<Self>(); }
  std::string_view name() const final { return Self::action_name; }
  std::string debug_text() const final { return std::string(type_part(Self::action_name)); }

  friend bool operator==(const Self&, const Self&) { return true; }
};

template <typename A>
concept ActionType = std::derived_from<A, Action> && std::copy_constructible<A> && requires {
  { A::action_name } -> std::convertible_to<std::string_view>;
};

template <ActionType A>
ActionRegistration registration_of() {
  ActionRegistration registration{
      .name = A::action_name,
      .build = [](const nlohmann::ordered_json&) -> xstd::Result<BoxedAction> {
        // Fieldless: the data, whatever its kind, carries nothing.
        return std::make_unique<A>();
      },
      .json_schema = &no_json_schema,
      .type_id = xstd::TypeId::of<A>(),
  };
  if constexpr (requires { A::deprecated_aliases; }) registration.deprecated_aliases = A::deprecated_aliases;
  return registration;
}

}  // namespace zuda::action

// Registers an action type declared in the current namespace.
#define ZUDA_REGISTER_ACTION(Type) \
  inline ::zuda::action::MacroActionBuilder zuda_action_builder_##Type{&::zuda::action::registration_of<Type>};

// Declares and registers fieldless actions named "space::Type" for each Type.
#define ZUDA_ACTIONS(space, ...) ZUDA_DETAIL_FOR_EACH(ZUDA_DETAIL_DECLARE_ACTION, space, __VA_ARGS__)

#define ZUDA_DETAIL_DECLARE_ACTION(space, Type)                        \
  struct Type final : ::zuda::action::UnitAction<Type> {               \
    static constexpr std::string_view action_name = #space "::" #Type; \
  };                                                                   \
  ZUDA_REGISTER_ACTION(Type)

// Applies macro(space, item) to each item (up to 256 of them).
#define ZUDA_DETAIL_FOR_EACH(macro, space, ...) \
  __VA_OPT__(ZUDA_DETAIL_EXPAND(ZUDA_DETAIL_FOR_EACH_STEP(macro, space, __VA_ARGS__)))
#define ZUDA_DETAIL_FOR_EACH_STEP(macro, space, item, ...) \
  macro(space, item) __VA_OPT__(ZUDA_DETAIL_FOR_EACH_AGAIN ZUDA_DETAIL_PARENS(macro, space, __VA_ARGS__))
#define ZUDA_DETAIL_FOR_EACH_AGAIN() ZUDA_DETAIL_FOR_EACH_STEP
#define ZUDA_DETAIL_PARENS ()
#define ZUDA_DETAIL_EXPAND(...) ZUDA_DETAIL_EXPAND3(ZUDA_DETAIL_EXPAND3(ZUDA_DETAIL_EXPAND3(ZUDA_DETAIL_EXPAND3(__VA_ARGS__))))
#define ZUDA_DETAIL_EXPAND3(...) ZUDA_DETAIL_EXPAND2(ZUDA_DETAIL_EXPAND2(ZUDA_DETAIL_EXPAND2(ZUDA_DETAIL_EXPAND2(__VA_ARGS__))))
#define ZUDA_DETAIL_EXPAND2(...) ZUDA_DETAIL_EXPAND1(ZUDA_DETAIL_EXPAND1(ZUDA_DETAIL_EXPAND1(ZUDA_DETAIL_EXPAND1(__VA_ARGS__))))
#define ZUDA_DETAIL_EXPAND1(...) __VA_ARGS__
