#pragma once

// SourceMove: when the text of an incremental parse grows past its buffer it
// moves; every view that events hold into it is pointed at the same bytes
// in the new place, before the old ones go.

#include <span>

#include "xmarkdown/cow_str.h"
#include "xmarkdown/event.h"

namespace xmarkdown::detail {

class SourceMove {
 public:
  SourceMove(const char* from, const char* to) : from_(from), to_(to) {}
  void operator()(CowStr& text) const;
  void operator()(Event& event) const;
  void operator()(std::span<Event> events) const {
    for (Event& event : events) (*this)(event);
  }

 private:
  const char* from_;
  const char* to_;
};

}  // namespace xmarkdown::detail
