/*
 * Converts between parsed JSON nodes and the dynamic Value type, recursing through arrays and
 * objects in both directions. Reading picks the alternative from the node's kind, so signed,
 * unsigned and floating-point numbers stay distinct; writing replays a value as a sequence of
 * Writer calls.
 */
#include "xstd/json/value.h"

#include <cstddef>
#include <string_view>
#include <unordered_map>

namespace xstd::json {

// Each path ends in success, which is why the recursive calls can discard their status.
Status Codec<Value>::read(Node node, Value& out) {
  switch (node.kind()) {
    case Kind::Null: out = nullptr; break;
    case Kind::Boolean: out = node.boolean(); break;
    case Kind::Integer: out = node.integer(); break;
    case Kind::Unsigned: out = node.unsigned_integer(); break;
    case Kind::Float: out = node.number(); break;
    case Kind::String: out = std::string(node.string()); break;
    case Kind::Array: {
      out = Value::array();
      auto& elements = out.get_ref<Value::array_t&>();
      elements.reserve(node.size());
      // emplace_back adds a null element and returns a reference to it, so the element is read in
      // place.
      for (const Node element : node.elements()) (void)read(element, elements.emplace_back());
      break;
    }
    case Kind::Object: {
      out = Value::object();
      // The object's own insertion looks for the key member by member, which
      // makes reading a large object quadratic. The keys read so far are
      // indexed here instead, and members go straight into the object's
      // vector of pairs.
      auto& members = static_cast<Value::object_t::Container&>(out.get_ref<Value::object_t&>());
      members.reserve(node.size());
      std::unordered_map<std::string_view, std::size_t> places;
      places.reserve(node.size());
      for (const Member member : node.members()) {
        Value item;
        (void)read(member.value(), item);
        // The map holds indexes into `members`, and try_emplace leaves an existing entry alone.
        // For {"a":1,"b":2,"a":3}, a gets place 0 and b place 1, then the second a overwrites
        // place 0: the last value wins but the first position is kept.
        const auto [place, first] = places.try_emplace(member.name(), members.size());
        if (first) {
          members.emplace_back(member.name(), std::move(item));
        } else {
          members[place->second].second = std::move(item);
        }
      }
      break;
    }
  }
  return {};
}

void Codec<Value>::write(Writer& writer, const Value& value) {
  using Type = Value::value_t;
  switch (value.type()) {
    case Type::null:
    // A discarded value has no JSON form; null keeps the output well-formed.
    case Type::discarded: writer.null(); break;
    case Type::boolean: writer.boolean(value.get<bool>()); break;
    case Type::number_integer: writer.integer(value.get<std::int64_t>()); break;
    case Type::number_unsigned: writer.unsigned_integer(value.get<std::uint64_t>()); break;
    case Type::number_float: writer.number(value.get<double>()); break;
    case Type::string: writer.string(value.get_ref<const std::string&>()); break;
    case Type::binary:
      // JSON has no binary type, so the bytes become an array of numbers such as [1,255], which
      // reads back as an ordinary array.
      writer.begin_array();
      for (const auto byte : value.get_binary()) writer.unsigned_integer(byte);
      writer.end_array();
      break;
    case Type::array:
      writer.begin_array();
      for (const auto& element : value) write(writer, element);
      writer.end_array();
      break;
    case Type::object:
      writer.begin_object();
      for (const auto& [key, element] : value.items()) {
        writer.key(key);
        write(writer, element);
      }
      writer.end_object();
      break;
  }
}

}  // namespace xstd::json
