#include "definitions.h"

namespace xmarkdown::detail {

namespace {

template <typename Index>
std::optional<std::uint32_t> find_first(const Index& index, std::string_view label, std::uint32_t limit) {
  const auto found = index.find(label);
  if (found == index.end() || found->second >= limit) return std::nullopt;
  return found->second;
}

}  // namespace

std::optional<std::uint32_t> Definitions::find_link(std::string_view label, std::uint32_t limit) const {
  return find_first(link_index_, label, limit);
}

std::optional<std::uint32_t> Definitions::find_footnote(std::string_view label, std::uint32_t limit) const {
  return find_first(footnote_index_, label, limit);
}

void Definitions::add_link(LinkDefinition definition) {
  definition.serial = next_serial_++;
  link_index_.try_emplace(definition.label, link_count());
  links_.push_back(std::move(definition));
}

void Definitions::add_footnote(std::string label) {
  footnote_index_.try_emplace(label, footnote_count());
  footnotes_.push_back({std::move(label), next_serial_++});
}

void Definitions::truncate(std::uint32_t links, std::uint32_t footnotes) {
  for (std::uint32_t i = links; i < links_.size(); ++i) {
    const auto found = link_index_.find(links_[i].label);
    if (found != link_index_.end() && found->second == i) link_index_.erase(found);
  }
  if (links < links_.size()) links_.resize(links);
  for (std::uint32_t i = footnotes; i < footnotes_.size(); ++i) {
    const auto found = footnote_index_.find(footnotes_[i].label);
    if (found != footnote_index_.end() && found->second == i) footnote_index_.erase(found);
  }
  if (footnotes < footnotes_.size()) footnotes_.resize(footnotes);
}

}  // namespace xmarkdown::detail
