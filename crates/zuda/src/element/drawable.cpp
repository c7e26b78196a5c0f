/*
 * Matches the id an element answers with against the recorded one, and ends fatally on a change.
 */
#include "zuda/element/drawable.h"

#include <string>

namespace zuda::element::detail {

bool is_recorded_id(const std::optional<ElementId>& answer, const std::optional<UniqueElementId>& recorded) {
  // With either side absent, they match just when both are.
  if (!answer || !recorded) return answer.has_value() == recorded.has_value();
  const std::span<const ElementId> ids = recorded->ids();
  return !ids.empty() && ids.back() == *answer;
}

void element_id_changed(std::string_view type_name) {
  xlog::fatal(std::string("element id changed between phases: ").append(type_name));
}

}  // namespace zuda::element::detail
