#pragma once

// A calendar date with a time of day to the nanosecond. It carries no zone:
// the value holding it says whether it is local or UTC.
//
// Only real moments exist: the date is a valid day of the proleptic Gregorian
// calendar (years -32767 to 32767) and the time lies within the day, or within
// the leap second 23:59:60 that ends it.

#include <chrono>
#include <optional>
#include <string>

namespace xvalue {

class DateTime {
 public:
  // `time_of_day` counts from midnight; 24 h up to (not including) 24 h 1 s is
  // the leap second. None for a date or time outside those ranges.
  static std::optional<DateTime> from(std::chrono::year_month_day date,
                                      std::chrono::nanoseconds time_of_day);

  std::chrono::year_month_day date() const { return date_; }
  std::chrono::nanoseconds time_of_day() const { return time_of_day_; }

  // "2024-01-02 03:04:05.250": years outside 0..9999 carry their sign and at
  // least five characters ("+10000", "-0001"); a leap second shows as second
  // 60; a non-zero fraction has 3, 6 or 9 digits, the fewest that are exact.
  std::string to_string() const;

  friend bool operator==(const DateTime&, const DateTime&) = default;

 private:
  DateTime(std::chrono::year_month_day date, std::chrono::nanoseconds time_of_day)
      : date_(date), time_of_day_(time_of_day) {}

  std::chrono::year_month_day date_;
  std::chrono::nanoseconds time_of_day_;
};

}  // namespace xvalue
