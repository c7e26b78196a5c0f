#pragma once

// Declaring the JSON form of a type. One declaration drives both reading and
// writing; it is a constexpr function found by argument-dependent lookup, so it
// sits beside the type (or in the type's *_json.h header):
//
//   struct Usage {
//     std::uint32_t prompt_tokens = 0;
//     std::uint32_t completion_tokens = 0;
//     std::optional<std::string> note;
//   };
//
//   constexpr auto json_schema(std::type_identity<Usage>) {
//     using namespace xstd::json;
//     return record(member("prompt_tokens", &Usage::prompt_tokens),
//                   member("completion_tokens", &Usage::completion_tokens),
//                   member("note", &Usage::note));
//   }
//
// Four kinds of declaration:
//
// record(member(…), …)
//   A JSON object with the listed members, written in the listed order.
//   Reading: members may come in any order; keys the record does not list are
//   skipped with their values; a listed key met twice fails ("duplicate field
//   `x`"); after the object the first absent required member in declaration
//   order fails ("missing field `x`"). A member of type std::optional is
//   optional (absent or null gives nothing); any other member is required.
//   A record also reads from an array of its member values in declaration
//   order, exactly as many as it has members.
//   Member options, each returning the changed member:
//     .or_default()        absent keeps the member's default value (null still fails)
//     .nullable()          null keeps the member's default value (absence still fails
//                          unless .or_default() says otherwise)
//     .null_when_absent()  an empty optional is written as null (by default it is left out)
//     .omit_when_empty()   an empty container is left out
//
// enumeration<E>({{E::User, "user"}, {E::Assistant, "assistant"}})
//   An enum written as one of its strings. Reading compares byte for byte; any
//   other string fails ("unknown variant `x`, expected `user` or `assistant`").
//   The form {"user": null} (or {"user": {}}) reads too.
//
// tagged("type", tag<Created>("response.created"), tag<Failed>("response.failed"), …)
//   A union over a std::variant (or a type derived from one) whose alternatives
//   are records. The object holds the tag under the given key beside the
//   record's members; the tag is written first and may stand anywhere when
//   read. A missing tag fails ("missing field `type`"), a repeated one too
//   ("duplicate field `type`"), an unlisted one lists the accepted tags in
//   declaration order ("unknown variant `x`, expected one of `a`, `b`, `c`").
//   A value that is no object fails ("… expected internally tagged enum Name").
//   The array form holds the tag first, then the member values. Alternatives
//   that are empty structs need no declaration: every key beside the tag is
//   skipped.
//
// tagged(…).otherwise<Other>()
//   An open union, for formats whose writers add kinds over time: a value
//   whose tag is a string the union does not list reads as the alternative
//   Other, which has no tag of its own; Other's codec is given the whole
//   value, tag included, and writes it back. Every other fault still fails.
//
// untagged()
//   A union over a std::variant written as its active alternative. Reading
//   tries the alternatives in order on the same value and keeps the first that
//   reads; when none does it fails with "data did not match any variant of
//   untagged enum Name".
//
// Names in messages ("struct Usage", "enum Role", "untagged enum Content") are
// the last component of the type's name (xstd/type_id.h), without template
// arguments.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "xstd/json/codec.h"
#include "xstd/type_id.h"

namespace xstd::json {

// --- declarations ------------------------------------------------------------

namespace detail {

struct RecordKind {};
struct EnumerationKind {};
struct TaggedKind {};
struct UntaggedKind {};

template <typename T>
inline constexpr bool is_optional = false;
template <typename T>
inline constexpr bool is_optional<std::optional<T>> = true;

}  // namespace detail

template <typename Class, typename M>
struct MemberSchema {
  using type = M;

  std::string_view name;
  M Class::*pointer;
  bool required;
  bool write_null = false;
  bool skip_empty = false;
  bool null_is_default = false;

  constexpr MemberSchema or_default() const {
    MemberSchema changed = *this;
    changed.required = false;
    return changed;
  }
  constexpr MemberSchema nullable() const {
    MemberSchema changed = *this;
    changed.null_is_default = true;
    return changed;
  }
  constexpr MemberSchema null_when_absent() const {
    static_assert(detail::is_optional<M>, "only optional members can be absent");
    MemberSchema changed = *this;
    changed.write_null = true;
    return changed;
  }
  constexpr MemberSchema omit_when_empty() const {
    static_assert(requires(const M& value) { value.empty(); }, "only containers can be empty");
    MemberSchema changed = *this;
    changed.skip_empty = true;
    return changed;
  }
};

template <typename Class, typename M>
constexpr MemberSchema<Class, M> member(std::string_view name, M Class::*pointer) {
  return {name, pointer, !detail::is_optional<M>};
}

template <typename... Members>
struct RecordSchema {
  using kind = detail::RecordKind;
  static constexpr std::size_t size = sizeof...(Members);
  std::tuple<Members...> members;
};

template <typename... Members>
constexpr RecordSchema<Members...> record(Members... members) {
  return {std::tuple<Members...>(members...)};
}

template <typename E>
struct EnumName {
  E value;
  std::string_view name;
};

template <typename E, std::size_t N>
struct EnumerationSchema {
  using kind = detail::EnumerationKind;
  std::array<EnumName<E>, N> values;
};

template <typename E, std::size_t N>
constexpr EnumerationSchema<E, N> enumeration(const EnumName<E> (&values)[N]) {
  EnumerationSchema<E, N> schema{};
  for (std::size_t i = 0; i < N; ++i) schema.values[i] = values[i];
  return schema;
}

template <typename Alternative>
struct TagSchema {
  using type = Alternative;
  std::string_view tag;
};

template <typename Alternative>
constexpr TagSchema<Alternative> tag(std::string_view name) {
  return {name};
}

template <typename Other, typename... Tags>
struct OpenTaggedSchema;

template <typename... Tags>
struct TaggedSchema {
  using kind = detail::TaggedKind;
  // The alternative of unlisted tags; none in a closed union.
  using other = void;
  static constexpr std::size_t size = sizeof...(Tags);
  template <std::size_t I>
  using alternative = typename std::tuple_element_t<I, std::tuple<Tags...>>::type;

  std::string_view key;
  std::tuple<Tags...> tags;

  template <typename Other>
  constexpr OpenTaggedSchema<Other, Tags...> otherwise() const {
    return {*this};
  }
};

template <typename Other, typename... Tags>
struct OpenTaggedSchema : TaggedSchema<Tags...> {
  using other = Other;
};

template <typename... Tags>
constexpr TaggedSchema<Tags...> tagged(std::string_view key, Tags... tags) {
  return {key, std::tuple<Tags...>(tags...)};
}

struct UntaggedSchema {
  using kind = detail::UntaggedKind;
};

constexpr UntaggedSchema untagged() { return {}; }

// --- the shared readers --------------------------------------------------------

namespace detail {

template <typename T>
concept Declared = requires { json_schema(std::type_identity<T>{}); };

template <typename T>
inline constexpr auto schema_of = json_schema(std::type_identity<T>{});

template <typename T, typename Kind>
concept DeclaredAs = Declared<T> && std::same_as<typename std::remove_cvref_t<decltype(schema_of<T>)>::kind, Kind>;

// "a::b::Usage" -> "Usage", "geometry::Point<geometry::Pixels>" -> "Point".
constexpr std::string_view short_name(std::string_view name) {
  name = name.substr(0, name.find('<'));
  const std::size_t separator = name.rfind("::");
  return separator == std::string_view::npos ? name : name.substr(separator + 2);
}

template <typename T>
inline constexpr std::string_view short_type_name = short_name(xstd::type_name<T>());

// Calls f.template operator()<I>() for the I equal to a run-time index below N.
template <std::size_t N, typename F>
decltype(auto) with_index(std::size_t index, F&& f) {
  using R = decltype(f.template operator()<0>());
  return [&]<std::size_t... I>(std::index_sequence<I...>) -> R {
    if constexpr (std::is_void_v<R>) {
      (void)((index == I ? (f.template operator()<I>(), true) : false) || ...);
    } else {
      R result{};
      (void)((index == I ? (result = f.template operator()<I>(), true) : false) || ...);
      return result;
    }
  }(std::make_index_sequence<N>{});
}

template <typename... A>
std::variant<A...>& as_variant(std::variant<A...>& value) {
  return value;
}
template <typename... A>
const std::variant<A...>& as_variant(const std::variant<A...>& value) {
  return value;
}
template <typename T>
using VariantOf = std::remove_cvref_t<decltype(as_variant(std::declval<T&>()))>;

template <typename A, typename Variant, std::size_t I = 0>
constexpr std::size_t alternative_index() {
  static_assert(I < std::variant_size_v<Variant>, "the tagged type is not an alternative of the union");
  if constexpr (std::is_same_v<std::variant_alternative_t<I, Variant>, A>) {
    return I;
  } else {
    return alternative_index<A, Variant, I + 1>();
  }
}

struct RecordInfo {
  std::string_view name;
  const std::string_view* keys;
  const bool* required;
  std::size_t size;
};

// Where a record's members are: an object, or an array of the values in
// declaration order. Inside a tagged union the tag is not one of them.
struct Fields {
  Node node;
  std::string_view skip_key = {};
  std::uint32_t first_element = 0;
};

using ReadMember = Status (*)(void* record, std::size_t member, Node value);

Status read_record(const RecordInfo& info, Fields fields, void* record, ReadMember read_member);

struct UnionInfo {
  std::string_view name;
  std::string_view key;
  const std::string_view* tags;
  std::size_t size;
  // Whether an unlisted tag reads as the union's other alternative.
  bool open = false;
};

struct TaggedFields {
  // The index of the tag; `size` for an unlisted one in an open union.
  std::size_t tag;
  Fields fields;
};

Result<TaggedFields> read_tag(const UnionInfo& info, Node node);

struct EnumerationInfo {
  std::string_view name;
  const std::string_view* names;
  std::size_t size;
};

Result<std::size_t> read_enumeration(const EnumerationInfo& info, Node node);

[[noreturn]] void fail_unnamed_enum_value(std::string_view enumeration, long long value);

Error unmatched_untagged(std::string_view name);

// Reads and writes T as the record the schema describes.
template <typename T, auto& schema>
struct RecordReader {
  static constexpr std::size_t size = std::remove_cvref_t<decltype(schema)>::size;

  static constexpr auto keys = [] {
    std::array<std::string_view, size> keys{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((keys[I] = std::get<I>(schema.members).name), ...);
    }(std::make_index_sequence<size>{});
    return keys;
  }();

  static constexpr auto required = [] {
    std::array<bool, size> required{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((required[I] = std::get<I>(schema.members).required), ...);
    }(std::make_index_sequence<size>{});
    return required;
  }();

  static constexpr RecordInfo info{short_type_name<T>, keys.data(), required.data(), size};

  static Status read(Node node, T& out) { return read_fields(Fields{node}, out); }

  static Status read_fields(Fields fields, T& out) { return read_record(info, fields, &out, &read_member); }

  static void write(Writer& writer, const T& value) {
    writer.begin_object();
    write_fields(writer, value);
    writer.end_object();
  }

  static void write_fields(Writer& writer, const T& value) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (write_member<I>(writer, value), ...);
    }(std::make_index_sequence<size>{});
  }

 private:
  static Status read_member(void* record, std::size_t index, Node value) {
    T& out = *static_cast<T*>(record);
    return with_index<size>(index, [&]<std::size_t I>() -> Status {
      constexpr auto& member = std::get<I>(schema.members);
      using M = typename std::remove_cvref_t<decltype(member)>::type;
      if constexpr (member.null_is_default) {
        if (value.is_null()) return {};
      }
      return Codec<M>::read(value, out.*member.pointer);
    });
  }

  template <std::size_t I>
  static void write_member(Writer& writer, const T& value) {
    constexpr auto& member = std::get<I>(schema.members);
    using M = typename std::remove_cvref_t<decltype(member)>::type;
    const M& field = value.*member.pointer;
    if constexpr (is_optional<M>) {
      if (!field.has_value() && !member.write_null) return;
    }
    if constexpr (requires { field.empty(); }) {
      if (member.skip_empty && field.empty()) return;
    }
    writer.key(member.name);
    Codec<M>::write(writer, field);
  }
};

inline constexpr RecordSchema<> empty_record{};

// Alternatives of a tagged union are declared records or empty structs.
template <typename A>
struct AlternativeReader;

template <typename A>
  requires DeclaredAs<A, RecordKind>
struct AlternativeReader<A> : RecordReader<A, schema_of<A>> {};

template <typename A>
  requires(!Declared<A> && std::is_empty_v<A>)
struct AlternativeReader<A> : RecordReader<A, empty_record> {};

}  // namespace detail

// --- the codecs of declared types --------------------------------------------

// The record codec of a schema held in a constexpr variable, for hand-written
// codecs that check more around it:
//
//   constexpr auto version_members = record(member("major", &Version::major), …);
//   Status read(Node node, Version& out) {
//     if (auto status = RecordCodec<Version, version_members>::read(node, out); !status) return status;
//     … further checks …
//   }
template <typename T, auto& schema>
using RecordCodec = detail::RecordReader<T, schema>;

template <typename T>
  requires detail::DeclaredAs<T, detail::RecordKind>
struct Codec<T> : detail::RecordReader<T, detail::schema_of<T>> {};

// The enumeration codec of a schema held in a constexpr variable, for
// hand-written codecs that check more in front of it:
//
//   inline constexpr auto mode_names = enumeration<Mode>({{Mode::Light, "LIGHT"}, …});
//   Status read(Node node, Mode& out) {
//     … further checks …
//     return EnumerationCodec<Mode, mode_names>::read(node, out);
//   }
template <typename E, auto& schema>
struct EnumerationCodec {
  static constexpr std::size_t size = schema.values.size();

  static constexpr auto names = [] {
    std::array<std::string_view, size> names{};
    for (std::size_t i = 0; i < size; ++i) names[i] = schema.values[i].name;
    return names;
  }();

  static constexpr detail::EnumerationInfo info{detail::short_type_name<E>, names.data(), size};

  static Status read(Node node, E& out) {
    auto index = detail::read_enumeration(info, node);
    if (!index) return std::unexpected(std::move(index).error());
    out = schema.values[*index].value;
    return {};
  }

  static void write(Writer& writer, E value) { writer.string(name_of(value)); }

  static std::string_view name_of(E value) {
    for (const auto& entry : schema.values) {
      if (entry.value == value) return entry.name;
    }
    detail::fail_unnamed_enum_value(info.name, static_cast<long long>(value));
  }
};

template <typename E>
  requires detail::DeclaredAs<E, detail::EnumerationKind>
struct Codec<E> : EnumerationCodec<E, detail::schema_of<E>> {};

template <typename T>
  requires detail::DeclaredAs<T, detail::TaggedKind>
struct Codec<T> {
  using Variant = detail::VariantOf<T>;
  using Schema = std::remove_cvref_t<decltype(detail::schema_of<T>)>;
  using Other = typename Schema::other;
  static constexpr bool open = !std::is_void_v<Other>;
  static constexpr std::size_t size = Schema::size;
  static_assert(size + (open ? 1 : 0) == std::variant_size_v<Variant>,
                "every alternative of a tagged union needs one tag, but the other one of an open union");

  template <std::size_t Tag>
  using Alternative = typename Schema::template alternative<Tag>;

  // The index of the other alternative in the variant; none in a closed union.
  static constexpr std::size_t other_index = [] {
    if constexpr (open) {
      return detail::alternative_index<Other, Variant>();
    } else {
      return std::variant_npos;
    }
  }();

  static constexpr auto tags = [] {
    std::array<std::string_view, size> tags{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((tags[I] = std::get<I>(detail::schema_of<T>.tags).tag), ...);
    }(std::make_index_sequence<size>{});
    return tags;
  }();

  // The tag of each alternative, by the alternative's index in the variant
  // (`size` for the other alternative).
  static constexpr auto tag_of_alternative = [] {
    std::array<std::size_t, std::variant_size_v<Variant>> tag_of{};
    if constexpr (open) tag_of[other_index] = size;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((tag_of[detail::alternative_index<Alternative<I>, Variant>()] = I), ...);
    }(std::make_index_sequence<size>{});
    return tag_of;
  }();
  static_assert(
      [] {
        std::array<int, std::variant_size_v<Variant>> tags_per_alternative{};
        [&]<std::size_t... I>(std::index_sequence<I...>) {
          (++tags_per_alternative[detail::alternative_index<Alternative<I>, Variant>()], ...);
        }(std::make_index_sequence<size>{});
        for (std::size_t i = 0; i < tags_per_alternative.size(); ++i) {
          if (tags_per_alternative[i] != (i == other_index ? 0 : 1)) return false;
        }
        return true;
      }(),
      "every alternative of a tagged union needs exactly one tag, and the other one of an open union none");

  static constexpr detail::UnionInfo info{detail::short_type_name<T>, detail::schema_of<T>.key, tags.data(), size,
                                          open};

  static Status read(Node node, T& out) {
    auto found = detail::read_tag(info, node);
    if (!found) return std::unexpected(std::move(found).error());
    if constexpr (open) {
      if (found->tag == size) return Codec<Other>::read(node, out.template emplace<Other>());
    }
    return detail::with_index<size>(found->tag, [&]<std::size_t I>() -> Status {
      using A = Alternative<I>;
      return detail::AlternativeReader<A>::read_fields(found->fields, out.template emplace<A>());
    });
  }

  static void write(Writer& writer, const T& value) {
    const Variant& variant = value;
    if constexpr (open) {
      if (variant.index() == other_index) {
        Codec<Other>::write(writer, std::get<Other>(variant));
        return;
      }
    }
    const std::size_t tag = tag_of_alternative[variant.index()];
    detail::with_index<size>(tag, [&]<std::size_t I>() {
      using A = Alternative<I>;
      writer.begin_object();
      writer.key(info.key);
      writer.string(tags[I]);
      detail::AlternativeReader<A>::write_fields(writer, std::get<A>(variant));
      writer.end_object();
    });
  }
};

template <typename T>
  requires detail::DeclaredAs<T, detail::UntaggedKind>
struct Codec<T> {
  using Variant = detail::VariantOf<T>;
  static constexpr std::size_t size = std::variant_size_v<Variant>;

  static Status read(Node node, T& out) {
    bool matched = false;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((matched = matched || try_alternative<I>(node, out)), ...);
    }(std::make_index_sequence<size>{});
    if (!matched) return std::unexpected(detail::unmatched_untagged(detail::short_type_name<T>));
    return {};
  }

  static void write(Writer& writer, const T& value) {
    const Variant& variant = value;
    detail::with_index<size>(variant.index(), [&]<std::size_t I>() {
      using A = std::variant_alternative_t<I, Variant>;
      Codec<A>::write(writer, std::get<I>(variant));
    });
  }

 private:
  template <std::size_t I>
  static bool try_alternative(Node node, T& out) {
    using A = std::variant_alternative_t<I, Variant>;
    if (!may_read<A>(node.kind())) return false;
    return Codec<A>::read(node, out.template emplace<I>()).has_value();
  }
};

}  // namespace xstd::json
