#pragma once

// ElementId: the identity an element may give itself. An element with an id
// gets a UniqueElementId (the ids from the window root down to it) during its
// phases and may keep state across frames under it.
//
// Nine variants, in this order (the tag is the variant's index):
//   View          the EntityId of a view                     ElementId(entity_id)
//   Integer       an unsigned word; the default id is 0      ElementId(7u)
//   Name          a shared string (a literal stays static)   ElementId("row"), ElementId(std::string)
//   Uuid          a 128-bit UUID                             ElementId(uuid)
//   FocusHandle   a FocusId                                  ElementId::focus_handle(id)
//   NamedInteger  a name and an unsigned word                ElementId("row", 3u), ElementId("row", entity_id)
//   Path          a shared file-system path                  ElementId::path(p)
//   CodeLocation  a source location                          ElementId::code_location()
//   NamedChild    a shared parent id and a name              ElementId::named_child(parent, "item")
//
// Equality compares variant and payload: texts by content (a static and a
// shared name with the same text are equal), paths component by component,
// the parent of a NamedChild deeply. Hashing agrees with equality. Copies
// share names, paths and parents; they never copy text.
//
// Debug text: the variant name and its fields in parentheses, e.g.
// `NamedInteger("row", 3)`, `View(EntityId(1v1))`, `NamedChild(Name("list"), "item")`.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>  // std::hash, without the rest of <functional>
#include <utility>
#include <variant>

#include "xlog/location.h"
#include "xstd/shared_string.h"
#include "xvalue/uuid.h"
#include "zuda/entity/entity_id.h"
#include "zuda/focus/focus_id.h"

namespace zuda::element {

class ElementId {
 public:
  struct View {
    entity::EntityId entity_id;
  };
  struct Integer {
    std::size_t value = 0;
  };
  struct Name {
    xstd::SharedString name;
  };
  struct Uuid {
    xvalue::Uuid uuid;
  };
  struct FocusHandle {
    focus::FocusId focus_id;
  };
  struct NamedInteger {
    xstd::SharedString name;
    std::size_t integer = 0;
  };
  // A file-system path, complete only in the source: an id names one
  // without reading <filesystem>.
  struct FilePath;
  struct Path {
    std::shared_ptr<const FilePath> path;
  };
  struct CodeLocation {
    xlog::Location location;
  };
  struct NamedChild {
    std::shared_ptr<const ElementId> parent;
    xstd::SharedString name;
  };

  using Variant =
      std::variant<View, Integer, Name, Uuid, FocusHandle, NamedInteger, Path, CodeLocation, NamedChild>;

  enum class Tag : std::uint8_t { View, Integer, Name, Uuid, FocusHandle, NamedInteger, Path, CodeLocation, NamedChild };

  // The Integer variant holding 0.
  ElementId() noexcept : value_(Integer{}) {}
  explicit ElementId(Variant value) noexcept : value_(std::move(value)) {}

  ElementId(std::size_t integer) noexcept : value_(Integer{integer}) {}
  // A literal stays static text; other shared strings are shared.
  ElementId(xstd::SharedString name) noexcept : value_(Name{std::move(name)}) {}
  // An owned string moves into a shared string.
  template <std::same_as<std::string> Owned>
  ElementId(Owned&& name) : value_(Name{xstd::SharedString(std::move(name))}) {}
  ElementId(entity::EntityId view) noexcept : value_(View{view}) {}
  ElementId(xvalue::Uuid uuid) noexcept : value_(Uuid{uuid}) {}
  ElementId(xstd::SharedString name, std::size_t integer) noexcept
      : value_(NamedInteger{std::move(name), integer}) {}
  // The integer is the entity id's 64-bit form.
  ElementId(xstd::SharedString name, entity::EntityId entity) noexcept
      : value_(NamedInteger{std::move(name), static_cast<std::size_t>(entity.as_u64())}) {}

  static ElementId focus_handle(focus::FocusId id) noexcept { return ElementId(Variant(FocusHandle{id})); }
  // `path` read as a std::filesystem::path.
  static ElementId path(std::string_view path);
  static ElementId code_location(xlog::Location location = xlog::Location::current()) noexcept {
    return ElementId(Variant(CodeLocation{location}));
  }
  static ElementId named_child(ElementId parent, xstd::SharedString name) {
    return ElementId(Variant(NamedChild{std::make_shared<const ElementId>(std::move(parent)), std::move(name)}));
  }

  Tag tag() const noexcept { return static_cast<Tag>(value_.index()); }
  const Variant& variant() const noexcept { return value_; }

  // The payload when the id is of that variant, else null.
  template <typename Alternative>
  const Alternative* get_if() const noexcept {
    return std::get_if<Alternative>(&value_);
  }

  friend bool operator==(const ElementId& a, const ElementId& b);

  std::size_t hash() const noexcept;

  std::string debug_text() const;

 private:
  Variant value_;
};

}  // namespace zuda::element

template <>
struct std::hash<zuda::element::ElementId> {
  std::size_t operator()(const zuda::element::ElementId& id) const noexcept { return id.hash(); }
};
