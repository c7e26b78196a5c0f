/*
 * Compares the drawing attributes of a text run with a style run, leaving font and length out of
 * it.
 */
#include "zuda/text_system/line_run.h"

namespace zuda::text_system {

bool LineRun::is_line_style_run_matched(const line::LineStyleRun& style_run) const {
  return color == style_run.color && background_color == style_run.background_color &&
         underline == style_run.underline && strikethrough == style_run.strikethrough;
}

}  // namespace zuda::text_system
