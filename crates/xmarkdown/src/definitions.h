#pragma once

// The link reference definitions of a document, in document order. A
// label's first definition wins. The incremental parse looks labels up among
// the first `limit` definitions only (those it knows no later text can take
// away) and cuts the list back when it reads the tentative tail again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xmarkdown::detail {

struct LinkDefinition {
  std::string label;        // normalised
  std::string destination;  // decoded
  std::string title;        // decoded
  std::uint64_t serial = 0;  // set when added: no two definitions ever share one
};

class Definitions {
 public:
  static constexpr std::uint32_t kAll = UINT32_MAX;

  // The index of the label's first definition among the first `limit`, if any.
  std::optional<std::uint32_t> find(std::string_view label, std::uint32_t limit = kAll) const;
  const LinkDefinition& operator[](std::uint32_t index) const { return links_[index]; }

  void add(LinkDefinition definition);

  std::uint32_t count() const { return static_cast<std::uint32_t>(links_.size()); }
  // Forgets every definition after the first `count`.
  void truncate(std::uint32_t count);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };

  std::vector<LinkDefinition> links_;
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> index_;
  // The serial a definition gets tells it from any other, even one that took
  // its index after the list was cut back.
  std::uint64_t next_serial_ = 1;
};

}  // namespace xmarkdown::detail
