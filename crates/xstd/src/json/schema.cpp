/*
 * Turns parsed JSON nodes into records, tagged unions and enumerations described by tables of
 * names, and words the errors for input that does not fit. For a tagged union, read_tag finds the
 * variant and returns Fields that tell read_record what to pass over: the tag's key in an object,
 * or the first element in an array. read_record then hands each value to the caller's read_member
 * with its index, so position in the table is what ties a name to a member. The first failure ends
 * the read, and members read before it stay written in the record.
 */
#include "xstd/json/schema.h"

#include <memory>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "xlog/fatal.h"
#include "xstd/truncate.h"

namespace xstd::json::detail {
namespace {

constexpr std::size_t not_found = static_cast<std::size_t>(-1);

// A linear scan, so if a name is listed twice the first index wins.
std::size_t find_name(std::span<const std::string_view> names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return not_found;
}

// "unknown variant `x`, expected one of `a`, `b`, `c`", the value cut as debug_text cuts it.
std::string unknown_variant(std::string_view value, std::span<const std::string_view> expected) {
  std::string message = fmt::format("unknown variant `{}`, ", debug_text(value));
  switch (expected.size()) {
    case 0: message += "there are no variants"; break;
    case 1: message += fmt::format("expected `{}`", expected[0]); break;
    case 2: message += fmt::format("expected `{}` or `{}`", expected[0], expected[1]); break;
    default:
      message += "expected one of ";
      for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i > 0) message += ", ";
        message += fmt::format("`{}`", expected[i]);
      }
  }
  return message;
}

std::unexpected<Error> failure(Error error) { return std::unexpected(std::move(error)); }

// Members may come in any order, and keys the table does not list are ignored, even when repeated.
Status read_object(const RecordInfo& info, const Fields& fields, void* record, ReadMember read_member) {
  const std::span keys(info.keys, info.size);
  // Which members have been met; records rarely have more than 64.
  std::array<bool, 64> small_seen{};
  std::unique_ptr<bool[]> large_seen;
  bool* seen = small_seen.data();
  // 64 members still fit the array on the stack; 65 take the heap. make_unique value-initializes
  // the flags to false, which the checks below rely on.
  if (info.size > small_seen.size()) {
    large_seen = std::make_unique<bool[]>(info.size);
    seen = large_seen.get();
  }

  for (const Member member : fields.node.members()) {
    const std::string_view key = member.name();
    // The tag was already consumed by read_tag, so it must not reach a member of the same name.
    // The emptiness test keeps a JSON key of "" from being skipped when there is no tag.
    if (!fields.skip_key.empty() && key == fields.skip_key) continue;
    const std::size_t index = find_name(keys, key);
    if (index == not_found) continue;
    // Checked before read_member, so a repeated key never overwrites the value read first.
    if (seen[index]) return failure(member.key().error(fmt::format("duplicate field `{}`", key)));
    seen[index] = true;
    if (auto status = read_member(record, index, member.value()); !status) return status;
  }

  // Goes in table order, so the error names the first required member that is absent, wherever the
  // others stood in the JSON. An absent optional member is not an error and leaves the record
  // untouched.
  for (std::size_t i = 0; i < info.size; ++i) {
    if (!seen[i] && info.required[i]) {
      return failure(fields.node.error_at_end(fmt::format("missing field `{}`", keys[i])));
    }
  }
  return {};
}

// Elements match members by position alone. Since `required` is not consulted here, optional
// members must be present too.
Status read_array(const RecordInfo& info, const Fields& fields, void* record, ReadMember read_member) {
  // first_element must not exceed the node's size, or the unsigned subtraction wraps. read_tag
  // passes 1 only for a non-empty array: ["circle", 3, 4] gives 3 - 1 = 2 elements for a struct of
  // two members.
  const std::size_t count = fields.node.size() - fields.first_element;
  if (count != info.size) {
    return failure(fields.node.error(fmt::format("invalid length {}, expected struct {} with {} element{}", count,
                                                 info.name, info.size, info.size == 1 ? "" : "s")));
  }
  std::size_t position = 0;
  for (const Node element : fields.node.elements()) {
    // Elements before first_element are counted but not read, so the element at position 1 becomes
    // member 0 when a tag leads the array.
    if (position >= fields.first_element) {
      if (auto status = read_member(record, position - fields.first_element, element); !status) return status;
    }
    ++position;
  }
  return {};
}

// The index of the variant a string node names.
Result<std::size_t> variant_index(std::span<const std::string_view> variants, Node name) {
  const std::size_t index = find_name(variants, name.string());
  if (index == not_found) return failure(name.error(unknown_variant(name.string(), variants)));
  return index;
}

// The index of the tag a node holds; `info.size` for an unlisted one when the
// union is open.
Result<std::size_t> tag_index(const UnionInfo& info, Node tag) {
  if (!tag.is_string()) return failure(tag.invalid_type("variant identifier"));
  const std::span tags(info.tags, info.size);
  if (info.open) {
    const std::size_t index = find_name(tags, tag.string());
    // info.size is one past the last tag, so callers with an open union must test for it before
    // using the result as an index into the tags.
    return index == not_found ? info.size : index;
  }
  return variant_index(tags, tag);
}

}  // namespace

Status read_record(const RecordInfo& info, Fields fields, void* record, ReadMember read_member) {
  if (fields.node.is_object()) return read_object(info, fields, record, read_member);
  if (fields.node.is_array()) return read_array(info, fields, record, read_member);
  return failure(fields.node.invalid_type(fmt::format("struct {}", info.name)));
}

Result<TaggedFields> read_tag(const UnionInfo& info, Node node) {
  const auto missing_tag = [&] { return failure(node.error_at_end(fmt::format("missing field `{}`", info.key))); };

  if (node.is_object()) {
    std::optional<Node> tag;
    // The loop goes on after the tag is found so that a second one is caught. The tag is looked up
    // only afterwards, which means a duplicate is reported ahead of an unknown variant.
    for (const Member member : node.members()) {
      if (member.name() != info.key) continue;
      if (tag) return failure(member.key().error(fmt::format("duplicate field `{}`", info.key)));
      tag = member.value();
    }
    if (!tag) return missing_tag();
    auto index = tag_index(info, *tag);
    if (!index) return std::unexpected(std::move(index).error());
    return TaggedFields{*index, Fields{node, info.key, 0}};
  }

  if (node.is_array()) {
    // Must come before the dereference of begin() below, which needs at least one element.
    if (node.size() == 0) return missing_tag();
    auto index = tag_index(info, *node.elements().begin());
    if (!index) return std::unexpected(std::move(index).error());
    return TaggedFields{*index, Fields{node, {}, 1}};
  }

  return failure(node.invalid_type(fmt::format("internally tagged enum {}", info.name)));
}

// Accepts either a plain string or an object with exactly one member whose key is the name.
// Anything else, including an object with two members, is an invalid type.
Result<std::size_t> read_enumeration(const EnumerationInfo& info, Node node) {
  const std::span names(info.names, info.size);
  if (node.is_string()) return variant_index(names, node);

  // {"value": null} names the value as well.
  if (node.is_object() && node.size() == 1) {
    const Member member = *node.members().begin();
    // The name is resolved before the content is looked at, so an unknown name is reported even
    // when the content is wrong as well.
    auto index = variant_index(names, member.key());
    if (!index) return index;
    const Node content = member.value();
    // An empty object also counts as no content: {"a": {}} reads like "a", while {"a": 1} fails.
    if (content.is_null() || (content.is_object() && content.size() == 0)) return index;
    return failure(content.invalid_type("unit variant"));
  }

  return failure(node.invalid_type(fmt::format("enum {}", info.name)));
}

void fail_unnamed_enum_value(std::string_view enumeration, long long value) {
  xlog::fatal(fmt::format("enum {} has no JSON name for the value {}", enumeration, value));
}

Error unmatched_untagged(std::string_view name) {
  return Error::format("data did not match any variant of untagged enum {}", name);
}

}  // namespace xstd::json::detail
