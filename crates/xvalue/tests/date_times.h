#pragma once

#include <chrono>

#include "xvalue/date_time.h"

namespace xvalue {

// A date and time of day the test knows to be valid (it throws otherwise, which fails the test).
inline DateTime at(std::chrono::year_month_day date, std::chrono::nanoseconds time_of_day) {
  return DateTime::from(date, time_of_day).value();
}

}  // namespace xvalue
