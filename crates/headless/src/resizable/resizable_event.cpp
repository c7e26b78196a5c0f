/*
 * Writes a completed resize as debug text, with the index and the size.
 */
#include "headless/resizable/resizable_event.h"

namespace headless::resizable {

std::string ResizableEvent::debug_text() const { return fmt::format("ResizeCompleted({}, {:?})", ix, size); }

}  // namespace headless::resizable
