/*
 * Gives element ids their equality, hash and debug text, each by visiting the variant that an id
 * holds. Equality and hash have to change together: ids that compare equal must hash alike, or a
 * hashed lookup would miss them. A path id keeps its path behind a shared pointer, and a child id
 * points to its parent id, so comparing, hashing and printing a child recurse up the chain until
 * an id has no parent.
 */
#include "zuda/element/element_id.h"

#include <filesystem>

#include <fmt/core.h>

#include "xstd/fx_hash.h"
#include "xstd/overloaded.h"

namespace zuda::element {

// Completed here, so code that merely holds the shared pointer does not need the filesystem
// header.
struct ElementId::FilePath {
  std::filesystem::path value;
};

ElementId ElementId::path(std::string_view path) {
  return ElementId(Variant(Path{std::make_shared<const FilePath>(FilePath{std::filesystem::path(path)})}));
}

namespace {

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Equal text settles it cheaply; otherwise the paths are compared by component, so a//b equals
  // a/b although their text differs.
  return a.native() == b.native() || a == b;
}

bool same_parent(const std::shared_ptr<const ElementId>& a, const std::shared_ptr<const ElementId>& b) {
  // Also true when both are null, and ends the recursion early where two chains share a parent.
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return *a == *b;
}

// Index 3 with version 1 gives EntityId(3v1).
std::string entity_id_text(entity::EntityId id) { return fmt::format("EntityId({}v{})", id.index, id.version); }

}  // namespace

bool operator==(const ElementId& a, const ElementId& b) {
  // Past this check both ids hold the same alternative, so the std::get calls below cannot throw.
  if (a.value_.index() != b.value_.index()) return false;
  return std::visit(
      xstd::Overloaded{
          [&](const ElementId::View& x) { return x.entity_id == std::get<ElementId::View>(b.value_).entity_id; },
          [&](const ElementId::Integer& x) { return x.value == std::get<ElementId::Integer>(b.value_).value; },
          [&](const ElementId::Name& x) { return x.name == std::get<ElementId::Name>(b.value_).name; },
          [&](const ElementId::Uuid& x) { return x.uuid == std::get<ElementId::Uuid>(b.value_).uuid; },
          [&](const ElementId::FocusHandle& x) {
            return x.focus_id == std::get<ElementId::FocusHandle>(b.value_).focus_id;
          },
          [&](const ElementId::NamedInteger& x) {
            const auto& y = std::get<ElementId::NamedInteger>(b.value_);
            return x.integer == y.integer && x.name == y.name;
          },
          [&](const ElementId::Path& x) {
            const auto& y = std::get<ElementId::Path>(b.value_);
            return x.path == y.path || same_path(x.path->value, y.path->value);
          },
          [&](const ElementId::CodeLocation& x) {
            const auto& y = std::get<ElementId::CodeLocation>(b.value_).location;
            return x.location.line == y.line && x.location.column == y.column && x.location.file == y.file;
          },
          [&](const ElementId::NamedChild& x) {
            const auto& y = std::get<ElementId::NamedChild>(b.value_);
            return same_parent(x.parent, y.parent) && x.name == y.name;
          },
      },
      a.value_);
}

std::size_t ElementId::hash() const noexcept {
  xstd::FxHasher hasher;
  // The alternative's index goes in first, so an Integer and another kind with the same payload
  // word feed the hasher differently.
  hasher.write_word(value_.index());
  std::visit(xstd::Overloaded{
                 [&](const View& x) { hasher.write_word(x.entity_id.as_u64()); },
                 [&](const Integer& x) { hasher.write_word(x.value); },
                 [&](const Name& x) { hasher.write_text(x.name); },
                 [&](const Uuid& x) {
                   hasher.write_bytes({reinterpret_cast<const char*>(x.uuid.bytes.data()), x.uuid.bytes.size()});
                 },
                 [&](const FocusHandle& x) {
                   // Version 2 with index 5 packs to 0x200000005. The version is widened before
                   // the shift, since shifting a 32-bit value by 32 is undefined.
                   hasher.write_word((std::uint64_t{x.focus_id.version} << 32) | x.focus_id.index);
                 },
                 [&](const NamedInteger& x) { hasher.write_word(x.integer).write_text(x.name); },
                 // Hashes the path's components, as the comparison does.
                 [&](const Path& x) { hasher.write_word(std::filesystem::hash_value(x.path->value)); },
                 [&](const CodeLocation& x) {
                   hasher.write_word(x.location.line).write_word(x.location.column).write_text(x.location.file);
                 },
                 [&](const NamedChild& x) {
                   // A missing parent feeds 0. A parent whose own hash is 0 would merely collide
                   // with that, as equality still tells the two apart.
                   hasher.write_word(x.parent != nullptr ? x.parent->hash() : 0).write_text(x.name);
                 },
             },
             value_);
  return static_cast<std::size_t>(hasher.finish());
}

std::string ElementId::debug_text() const {
  return std::visit(
      xstd::Overloaded{
          [](const View& x) { return "View(" + entity_id_text(x.entity_id) + ")"; },
          [](const Integer& x) { return fmt::format("Integer({})", x.value); },
          [](const Name& x) { return "Name(" + xstd::debug_quoted(x.name) + ")"; },
          [](const Uuid& x) { return "Uuid(" + x.uuid.to_string() + ")"; },
          [](const FocusHandle& x) { return "FocusHandle(" + x.focus_id.debug_text() + ")"; },
          [](const NamedInteger& x) {
            return fmt::format("NamedInteger({}, {})", xstd::debug_quoted(x.name), x.integer);
          },
          [](const Path& x) { return "Path(" + xstd::debug_quoted(x.path->value.string()) + ")"; },
          [](const CodeLocation& x) {
            // Doubled braces are fmt's escape and print as single ones.
            return fmt::format("CodeLocation(Location {{ file: {}, line: {}, column: {} }})",
                               xstd::debug_quoted(x.location.file), x.location.line, x.location.column);
          },
          [](const NamedChild& x) {
            // The parent's text nests inside: a child of Integer 7 starts with
            // NamedChild(Integer(7), and one without a parent starts with NamedChild(None.
            return fmt::format("NamedChild({}, {})", x.parent != nullptr ? x.parent->debug_text() : "None",
                               xstd::debug_quoted(x.name));
          },
      },
      value_);
}

}  // namespace zuda::element
