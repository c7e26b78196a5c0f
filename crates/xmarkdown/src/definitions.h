#pragma once

// The link reference definitions and footnote labels of a document, in
// document order. A label's first definition wins. The incremental parse
// looks labels up among the first `limit` definitions only (those it knows
// no later text can take away) and cuts the lists back when it reads the
// tentative tail again.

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
  std::optional<std::uint32_t> find_link(std::string_view label, std::uint32_t limit = kAll) const;
  std::optional<std::uint32_t> find_footnote(std::string_view label, std::uint32_t limit = kAll) const;
  const LinkDefinition& link(std::uint32_t index) const { return links_[index]; }
  // What tells a definition from any other, even one that took its index
  // after the lists were cut back.
  std::uint64_t link_serial(std::uint32_t index) const { return links_[index].serial; }
  std::uint64_t footnote_serial(std::uint32_t index) const { return footnotes_[index].serial; }

  void add_link(LinkDefinition definition);
  void add_footnote(std::string label);

  std::uint32_t link_count() const { return static_cast<std::uint32_t>(links_.size()); }
  std::uint32_t footnote_count() const { return static_cast<std::uint32_t>(footnotes_.size()); }
  // Forgets every definition after the first `links` and `footnotes`.
  void truncate(std::uint32_t links, std::uint32_t footnotes);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  using Index = std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>>;

  std::vector<LinkDefinition> links_;
  Index link_index_;
  struct Footnote {
    std::string label;
    std::uint64_t serial;
  };
  std::vector<Footnote> footnotes_;
  Index footnote_index_;
  std::uint64_t next_serial_ = 1;
};

}  // namespace xmarkdown::detail
