#pragma once

// ReasoningEffort: how hard a reasoning model should think. "No reasoning" is
// no level: it is an empty std::optional<ReasoningEffort>.
//
//   level   stored form  label                      icon
//   Low     "ONE"        "Low reasoning effort"     ReasoningEffortOne
//   Medium  "TWO"        "Medium reasoning effort"  ReasoningEffortTwo
//   High    "THREE"      "High reasoning effort"    ReasoningEffortThree
//   none    (nothing)    "No reasoning"             ReasoningNone
//
// The stored form is what the database keeps and "{}" writes; "{:?}" writes
// the level's name ("Low").

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include <fmt/core.h>

#include "ai/api/ai_icon.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"

namespace ai::api {

enum class ReasoningEffort : std::uint8_t { Low = 0, Medium = 1, High = 2 };

// Every level, lowest first.
constexpr std::array<ReasoningEffort, 3> reasoning_efforts() {
  return {ReasoningEffort::Low, ReasoningEffort::Medium, ReasoningEffort::High};
}

// "ONE", "TWO" or "THREE".
std::string_view stored_form(ReasoningEffort effort);
// Exactly a stored form; any other text (another letter case, spaces around
// it, the empty text) is no level.
std::optional<ReasoningEffort> parse_reasoning_effort(std::string_view text);
// parse_reasoning_effort as a conversion from text that can fail: any other
// text is an error quoting it.
xstd::Result<ReasoningEffort> from_str(std::type_identity<ReasoningEffort>, std::string_view text);

// The label of a level, or "No reasoning".
xstd::SharedString reasoning_effort_text(std::optional<ReasoningEffort> effort);
// "Reasoning unsupported" for a model without reasoning, else the label.
xstd::SharedString reasoning_effort_support_text(bool is_reasoning_supported, std::optional<ReasoningEffort> effort);
// ReasoningNone for a model without reasoning or no level, else the level's icon.
AiIcon reasoning_effort_support_icon(bool is_reasoning_supported, std::optional<ReasoningEffort> effort);

}  // namespace ai::api

template <>
struct fmt::formatter<ai::api::ReasoningEffort> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') {
      debug_ = true;
      ++it;
    }
    return it;
  }
  fmt::format_context::iterator format(ai::api::ReasoningEffort effort, fmt::format_context& ctx) const;

 private:
  bool debug_ = false;
};
