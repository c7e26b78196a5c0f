#include "zuda/animation/animable_element.h"

#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"

namespace zuda::animation::detail {

namespace {
constexpr std::string_view kAnimableElementLogTarget = "zuda::animation::animable_element::animable_element";
}  // namespace

// xlog::fatal writes the call stack right after the message.
void element_already_taken() { xlog::fatal("take, backtrace="); }

void log_animate() { XLOG_DEBUG_T(kAnimableElementLogTarget, "animate"); }

void log_complete() { XLOG_DEBUG_T(kAnimableElementLogTarget, "complete"); }

}  // namespace zuda::animation::detail
