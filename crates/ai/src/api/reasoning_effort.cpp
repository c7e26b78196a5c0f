/*
 * Translates a reasoning effort to and from its stored form and supplies the label and icon that
 * present it. All three come from one table row per effort, found by the enumerator's value. A
 * missing effort means that no reasoning is wanted and has its own text and icon.
 */
#include "ai/api/reasoning_effort.h"

#include <cstddef>

#include <fmt/format.h>

namespace ai::api {
namespace {

struct Level {
  std::string_view stored_form;
  std::string_view label;
  AiIcon icon;
};

// The rows must follow the enumerators' order, since level() indexes by value without a check; the
// debug names in the formatter below depend on the same order.
constexpr std::array<Level, 3> kLevels = {{
    {"ONE", "Low reasoning effort", AiIcon::ReasoningEffortOne},
    {"TWO", "Medium reasoning effort", AiIcon::ReasoningEffortTwo},
    {"THREE", "High reasoning effort", AiIcon::ReasoningEffortThree},
}};

const Level& level(ReasoningEffort effort) { return kLevels[static_cast<std::size_t>(effort)]; }

}  // namespace

std::string_view stored_form(ReasoningEffort effort) { return level(effort).stored_form; }

std::optional<ReasoningEffort> parse_reasoning_effort(std::string_view text) {
  for (const ReasoningEffort effort : reasoning_efforts()) {
    // The match is exact and case-sensitive: "TWO" is found, "two" gives nullopt.
    if (stored_form(effort) == text) return effort;
  }
  return std::nullopt;
}

xstd::Result<ReasoningEffort> from_str(std::type_identity<ReasoningEffort>, std::string_view text) {
  if (auto effort = parse_reasoning_effort(text)) return *effort;
  return std::unexpected(xstd::Error(fmt::format("not a reasoning effort: {:?}", text)));
}

xstd::SharedString reasoning_effort_text(std::optional<ReasoningEffort> effort) {
  return xstd::SharedString::from_static(effort ? level(*effort).label : "No reasoning");
}

xstd::SharedString reasoning_effort_support_text(bool is_reasoning_supported, std::optional<ReasoningEffort> effort) {
  // Support is tested first, so an effort that is still set does not show for a model that cannot
  // reason.
  if (!is_reasoning_supported) return "Reasoning unsupported";
  return reasoning_effort_text(effort);
}

AiIcon reasoning_effort_support_icon(bool is_reasoning_supported, std::optional<ReasoningEffort> effort) {
  // Lacking support and having no effort share one icon; only the text above tells them apart.
  if (!is_reasoning_supported || !effort) return AiIcon::ReasoningNone;
  return level(*effort).icon;
}

}  // namespace ai::api

fmt::format_context::iterator fmt::formatter<ai::api::ReasoningEffort>::format(ai::api::ReasoningEffort effort,
                                                                               fmt::format_context& ctx) const {
  static constexpr std::array<std::string_view, 3> kNames = {"Low", "Medium", "High"};
  // The first effort prints as Low in debug form and as ONE, its stored form, otherwise.
  return fmt::format_to(ctx.out(), "{}",
                        debug_ ? kNames[static_cast<std::size_t>(effort)] : ai::api::stored_form(effort));
}
