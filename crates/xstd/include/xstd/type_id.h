#pragma once

// Run-time identity of a type, with a readable name that messages show
// ("cannot read " + name + " while it is already being updated").
//
// A type names itself with a static member:
//
//   struct AppState {
//     static constexpr std::string_view type_name = "lomira_ai_chat::app_state::AppState";
//   };
//
// or, when it can't be edited, through a specialisation of xstd::TypeName<T>.
// Types that declare nothing get the compiler's spelling of their C++ name;
// where a readable name is required, DeclaresTypeName<T> checks for the member.
// A template's name shows its arguments' names, joined at compile time:
//
//   template <typename Step, typename E>
//   struct Animator {
//     static constexpr std::string_view type_name =
//         xstd::template_type_name<"zuda::animation::animator::animator::Animator", Step, E>();
//   };
//   // "zuda::animation::animator::animator::Animator<app::Step,app::Card>"
//
// Each type has exactly one TypeInfo object, so identity compares addresses.

#include <array>
#include <compare>
#include <cstddef>
#include <string_view>
#include <typeindex>  // std::hash, without the rest of <functional>

namespace xstd {

namespace detail {
template <typename T>
constexpr std::string_view compiler_type_name() {
  constexpr std::string_view function = __PRETTY_FUNCTION__;
  constexpr std::string_view marker = "T = ";
  constexpr auto start = function.find(marker) + marker.size();
  constexpr auto end = function.find_first_of(";]", start);
  return function.substr(start, end - start);
}
}  // namespace detail

template <typename T>
struct TypeName {
  static constexpr std::string_view value = [] {
    if constexpr (requires { { T::type_name } -> std::convertible_to<std::string_view>; }) {
      return std::string_view{T::type_name};
    } else {
      return detail::compiler_type_name<T>();
    }
  }();
};

template <typename T>
constexpr std::string_view type_name() {
  return TypeName<T>::value;
}

template <typename T>
concept DeclaresTypeName = requires {
  { T::type_name } -> std::convertible_to<std::string_view>;
};

// A string literal as a template argument.
template <std::size_t N>
struct FixedString {
  constexpr FixedString(const char (&text)[N]) {  // NOLINT: made from literals
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
  char chars[N];
};

namespace detail {
template <FixedString Base, typename... Args>
struct TemplateTypeName {
  static constexpr std::size_t size =
      Base.view().size() + 2 + (TypeName<Args>::value.size() + ... + 0) + (sizeof...(Args) - 1);
  static constexpr std::array<char, size> chars = [] {
    std::array<char, size> out{};
    std::size_t at = 0;
    const auto append = [&](std::string_view part) {
      for (const char c : part) out[at++] = c;
    };
    append(Base.view());
    out[at++] = '<';
    bool first = true;
    ((append(first ? std::string_view{} : std::string_view{","}), append(TypeName<Args>::value), first = false), ...);
    out[at++] = '>';
    return out;
  }();
};
}  // namespace detail

// "Base<Arg1,Arg2,...>" with each argument's readable name.
template <FixedString Base, typename... Args>
  requires(sizeof...(Args) > 0)
constexpr std::string_view template_type_name() {
  return {detail::TemplateTypeName<Base, Args...>::chars.data(), detail::TemplateTypeName<Base, Args...>::size};
}

struct TypeInfo {
  std::string_view name;
};

namespace detail {
template <typename T>
inline constexpr TypeInfo type_info_of{TypeName<T>::value};
}  // namespace detail

class TypeId {
 public:
  template <typename T>
  static constexpr TypeId of() {
    return TypeId(&detail::type_info_of<std::remove_cvref_t<T>>);
  }

  constexpr std::string_view name() const { return info_->name; }

  friend constexpr bool operator==(TypeId a, TypeId b) { return a.info_ == b.info_; }
  friend std::strong_ordering operator<=>(TypeId a, TypeId b) {
    return std::compare_three_way{}(a.info_, b.info_);
  }

  std::size_t hash() const { return std::hash<const TypeInfo*>{}(info_); }

 private:
  explicit constexpr TypeId(const TypeInfo* info) : info_(info) {}
  const TypeInfo* info_;
};

}  // namespace xstd

template <>
struct std::hash<xstd::TypeId> {
  std::size_t operator()(xstd::TypeId id) const noexcept { return id.hash(); }
};
