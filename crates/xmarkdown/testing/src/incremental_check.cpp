/*
 * Replays a text through IncrementalParser in pieces and, after each append, holds the result
 * against a full parse of the same prefix. It also holds the parser to two promises across
 * appends: final events stay as they were, and the events counted by unchanged_events() match
 * those seen before. Both need the state left by the previous append, kept as debug strings. The
 * first broken promise comes back as a readable message, and nullopt means that none was found.
 */
#include "xmarkdown/testing/incremental_check.h"

#include <algorithm>

#include "xmarkdown/incremental_parser.h"
#include "xmarkdown/parser.h"

namespace xmarkdown::testing {

namespace {

std::string describe(std::span<const Event> events) {
  std::string out;
  for (const Event& event : events) out += "  " + debug_form(event) + "\n";
  return out;
}

// What unchanged_events() promises to keep: the event, but of a block's start only where it starts.
std::string unchanged_form(const Event& event) {
  // A start at 18..28 is written as 18..18, so an open block that merely grows still compares
  // equal. Other events, ends included, keep their whole range.
  if (!std::holds_alternative<Start>(event.body)) return debug_form(event);
  return debug_form(Event{event.body, {event.range.start, event.range.start}});
}

}  // namespace

std::optional<std::string> incremental_difference(std::string_view text, const std::vector<std::size_t>& cuts,
                                                  const Options& options) {
  IncrementalParser parser(options);
  std::vector<std::string> finals;
  std::vector<std::string> tentatives;  // the unchanged forms of the last append's tentative events
  std::size_t at = 0;
  // The extra round past the last cut appends the rest of the text. Cuts must ascend and stay
  // within the text, as end - at is unsigned: "abcd" with cuts 1 and 3 is appended as "a", "bc",
  // "d".
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t end = i < cuts.size() ? cuts[i] : text.size();
    parser.append(text.substr(at, end - at));
    at = end;
    const std::string_view prefix = text.substr(0, end);
    const std::vector<Event> expected = parse(prefix, options);
    const std::span<const Event> events = parser.events();
    if (!std::equal(events.begin(), events.end(), expected.begin(), expected.end()))
      return "after appending up to " + std::to_string(end) + " of " + std::to_string(text.size()) + " bytes:\n" +
             std::string(prefix) + "\n-- expected:\n" + describe(expected) + "-- got:\n" + describe(events);
    const std::span<const Event> now_final = parser.final_events();
    // The size test has to come first, because std::equal reads as many events from now_final as
    // finals holds.
    const bool kept = now_final.size() >= finals.size() &&
                      std::equal(finals.begin(), finals.end(), now_final.begin(),
                                 [](const std::string& before, const Event& now) { return before == debug_form(now); });
    if (!kept) {
      std::string before;
      for (const std::string& event : finals) before += "  " + event + "\n";
      return "a final event changed after appending up to " + std::to_string(end) + ":\n" + std::string(prefix) +
             "\n-- final before:\n" + before + "-- final now:\n" + describe(now_final);
    }
    const std::size_t unchanged = parser.unchanged_events();
    const std::size_t before_count = finals.size() + tentatives.size();
    // These bounds also keep the indexes in the loop below valid. With 3 final and 2 tentative
    // events before and 4 events now, only 3 or 4 passes.
    if (unchanged < finals.size() || unchanged > std::min(events.size(), before_count))
      return "after appending up to " + std::to_string(end) + ", " + std::to_string(unchanged) +
             " events are said unchanged, with " + std::to_string(finals.size()) + " final and " +
             std::to_string(before_count) + " in all before, " + std::to_string(events.size()) + " now";
    for (std::size_t k = finals.size(); k < unchanged; ++k) {
      const std::string now = unchanged_form(events[k]);
      const std::string& before = tentatives[k - finals.size()];
      if (now != before)
        return "event " + std::to_string(k) + " is said unchanged after appending up to " + std::to_string(end) +
               ":\n" + std::string(prefix) + "\n-- before: " + before + "\n-- now: " + now;
    }
    // Finals grow first, so that the tentative list starts right behind them and tentatives[k -
    // finals.size()] lines up with events[k] next time.
    for (std::size_t k = finals.size(); k < now_final.size(); ++k) finals.push_back(debug_form(now_final[k]));
    tentatives.clear();
    for (std::size_t k = finals.size(); k < events.size(); ++k) tentatives.push_back(unchanged_form(events[k]));
  }
  return std::nullopt;
}

std::vector<std::size_t> every_boundary(std::string_view text) {
  std::vector<std::size_t> cuts;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and get no cut: "aéb" gives 1 and 3.
  // Neither end of the text is listed, since incremental_difference() appends the remainder
  // itself.
  for (std::size_t i = 1; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  return cuts;
}

}  // namespace xmarkdown::testing
