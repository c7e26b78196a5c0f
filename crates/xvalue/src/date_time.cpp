/*
 * Checks that a date and time of day exist, and renders them as text. The range checks are all
 * made in the factory, so rendering relies on a valid date and a time from zero to just under 24 h
 * 1 s. Both treat a time of 24 h or more as the leap second.
 */
#include "xvalue/date_time.h"

#include <fmt/format.h>

namespace xvalue {

namespace chrono = std::chrono;

std::optional<DateTime> DateTime::from(chrono::year_month_day date,
                                       chrono::nanoseconds time_of_day) {
  // The last second of a day may be followed by a leap second.
  const auto day_end = chrono::days(1) + chrono::seconds(1);
  const bool in_day = time_of_day >= chrono::nanoseconds::zero() && time_of_day < day_end;
  if (!date.ok() || !in_day) return std::nullopt;
  return DateTime(date, time_of_day);
}

std::string DateTime::to_string() const {
  std::string text;
  auto out = std::back_inserter(text);

  const int year = static_cast<int>(date_.year());
  if (year >= 0 && year <= 9999) {
    fmt::format_to(out, "{:04}", year);
  } else {
    // The width of five counts the sign: -1 gives "-0001", 10000 gives "+10000".
    fmt::format_to(out, "{:+05}", year);
  }
  fmt::format_to(out, "-{:02}-{:02} ", static_cast<unsigned>(date_.month()),
                 static_cast<unsigned>(date_.day()));

  // The leap second is the extra second after 23:59:59.
  const bool leap = time_of_day_ >= chrono::days(1);
  // Taking a second off keeps the hour at 23: 24 h 500 ms splits as 23:59:59.5, and adding the
  // second back when printing gives 23:59:60.500.
  const auto time = leap ? time_of_day_ - chrono::seconds(1) : time_of_day_;
  const chrono::hh_mm_ss clock(time);
  fmt::format_to(out, "{:02}:{:02}:{:02}", clock.hours().count(), clock.minutes().count(),
                 clock.seconds().count() + (leap ? 1 : 0));

  const auto fraction = clock.subseconds().count();
  // Coarsest unit first: 250'000'000 ns prints ".250", while 120'000 ns fails this test and prints
  // ".000120".
  if (fraction % 1'000'000 == 0) {
    if (fraction != 0) fmt::format_to(out, ".{:03}", fraction / 1'000'000);
  } else if (fraction % 1'000 == 0) {
    fmt::format_to(out, ".{:06}", fraction / 1'000);
  } else {
    fmt::format_to(out, ".{:09}", fraction);
  }
  return text;
}

}  // namespace xvalue
