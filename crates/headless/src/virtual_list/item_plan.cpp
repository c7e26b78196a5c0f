#include "virtual_list/item_plan.h"

#include <algorithm>
#include <cstddef>

namespace headless::virtual_list {

using geometry::Pixels;

SlotLayout compute_slot_layout(std::span<const geometry::Size<Pixels>> sizes, geometry::Axis axis, Pixels gap) {
  SlotLayout layout;
  layout.slots.reserve(sizes.size());
  layout.origins.reserve(sizes.size());
  double sum = 0.0;
  for (std::size_t ix = 0; ix < sizes.size(); ++ix) {
    const Pixels extent = geometry::is_horizontal(axis) ? sizes[ix].width : sizes[ix].height;
    const Pixels slot = ix + 1 == sizes.size() ? extent : extent + gap;
    layout.origins.push_back(Pixels::from_f64(sum));
    layout.slots.push_back(slot);
    sum += static_cast<double>(slot.value);
  }
  layout.total_length = Pixels::from_f64(sum);
  return layout;
}

bool same_item_sizes(const ItemSizes& before, const ItemSizes& now) {
  if (before == now) return true;
  if (before == nullptr || now == nullptr || before->size() != now->size()) return false;
  // Numeric equality of both components: a NaN differs from everything.
  return std::equal(before->begin(), before->end(), now->begin(), [](const auto& a, const auto& b) {
    return a.width.value == b.width.value && a.height.value == b.height.value;
  });
}

Pixels placement_offset(Pixels offset, Pixels inner_extent, Pixels content_extent) {
  const float lowest = (inner_extent - content_extent).value;
  if (offset.value != 0.0f && offset.value < lowest) return Pixels(lowest);
  return offset;
}

xstd::Range items_in_view(const SlotLayout& layout, Pixels offset, Pixels padding_start, Pixels inner_extent) {
  const std::size_t count = layout.slots.size();
  // The end of item ix along the axis: the sum of its slot and all before it.
  // The ends never decrease, so both searches halve; a NaN end counts as
  // short of every edge.
  const auto first_ending_past = [&](float edge) {
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high) {
      const std::size_t mid = low + (high - low) / 2;
      const float end = layout.origins[mid].value + layout.slots[mid].value;
      if (end > edge) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    return low;  // count when none does
  };

  const std::size_t past_start = first_ending_past(-(offset + padding_start).value);
  const std::size_t first = past_start == count ? 0 : past_start;
  const std::size_t past_end = first_ending_past((inner_extent - offset).value);
  const std::size_t end = past_end == count ? count : std::min(past_end + 2, count);
  return {std::min(first, end), end};
}

}  // namespace headless::virtual_list
