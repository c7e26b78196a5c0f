/*
 * Keeps definitions in a list, with an index from each label to its earliest entry.
 */
#include "definitions.h"

namespace xmarkdown::detail {

std::optional<std::uint32_t> Definitions::find(std::string_view label, std::uint32_t limit) const {
  const auto found = index_.find(label);
  if (found == index_.end() || found->second >= limit) return std::nullopt;
  return found->second;
}

void Definitions::add(LinkDefinition definition) {
  definition.serial = next_serial_++;
  // Runs before the push: count() is still the new entry's index, and the label has not been moved
  // away. A duplicate label leaves the index unchanged.
  index_.try_emplace(definition.label, count());
  links_.push_back(std::move(definition));
}

void Definitions::truncate(std::uint32_t count) {
  for (std::uint32_t i = count; i < links_.size(); ++i) {
    const auto found = index_.find(links_[i].label);
    if (found != index_.end() && found->second == i) index_.erase(found);
  }
  if (count < links_.size()) links_.resize(count);
}

}  // namespace xmarkdown::detail
