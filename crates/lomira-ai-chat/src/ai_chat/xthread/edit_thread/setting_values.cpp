/*
 * Converts thread settings to the text, option positions and slider values the drawer shows, and
 * the user's input back to values to keep. An absent value is carried through as such where it has
 * a meaning, as with an unlimited context or an empty token field, and replaced by a default only
 * for display. The functions keep no state and share just the constants below.
 */
#include "lomira_ai_chat/ai_chat/xthread/edit_thread/setting_values.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "xstd/white_space.h"

namespace lomira_ai_chat::ai_chat::xthread::edit_thread {

namespace {

// The limits the field takes: the widest the providers' requests carry.
constexpr std::int64_t kMinOutputTokenLimit = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMaxOutputTokenLimit = std::numeric_limits<std::int32_t>::max();

// Indexed by the enum value of SamplingSetting, so the entries must stay in the enumerators'
// order.
constexpr std::array<SamplingSlider, 4> kSliders{{
    {.id = "Temperature",
     .label = "Temperature: ",
     .min = 0.0f,
     .max = 1.0f,
     .shown_default = 0.5,
     .end_labels = {"Factual", "Normal", "Creative"},
     .end_label_count = 3},
    {.id = "PresencePenalty",
     .label = "Presence Penalty: ",
     .min = -1.0f,
     .max = 1.0f,
     .shown_default = 0.0,
     .end_labels = {"Balanced", "Open-minded", ""},
     .end_label_count = 2},
    {.id = "FrequencyPenalty",
     .label = "Frequency Penalty: ",
     .min = -1.0f,
     .max = 1.0f,
     .shown_default = 0.0,
     .end_labels = {"Balanced", "Less-repetitive", ""},
     .end_label_count = 2},
    {.id = "TopP",
     .label = "Top P: ",
     .min = 0.0f,
     .max = 1.0f,
     .shown_default = 1.0,
     .end_labels = {"Precise", "Creative", ""},
     .end_label_count = 2},
}};

}  // namespace

xstd::SharedString message_context_content(std::optional<std::int64_t> limit) {
  if (!limit) return xstd::SharedString("All previous messages");
  if (*limit == 0) return xstd::SharedString("No messages");
  if (*limit == 1) return xstd::SharedString("Last 1 message");
  return xstd::SharedString(fmt::format("Last {} messages", *limit));
}

// Option 0 is "no limit", which shifts each number up by one: a limit of 0 is option 1. A limit
// outside the offered range has no option and gives nullopt.
std::optional<std::size_t> message_context_option_ix(std::optional<std::int64_t> limit) {
  if (!limit) return 0;
  if (*limit < 0 || *limit > kMaxOfferedMessageContextLimit) return std::nullopt;
  return static_cast<std::size_t>(*limit) + 1;
}

// Empty text passes although it parses to no value: it is how the field says there is no limit.
bool is_output_token_limit_text(std::string_view text) {
  return text.empty() || output_token_limit_from_text(text).has_value();
}

std::optional<std::int64_t> output_token_limit_from_text(std::string_view text) {
  const bool negative = text.starts_with('-');
  std::string_view digits = text;
  if (negative || text.starts_with('+')) digits.remove_prefix(1);
  // At least one digit must follow the sign. The check also keeps out "--5", whose second minus
  // from_chars would accept for a signed type.
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  // A number too long for 64 bits ends here as an error and does not wrap.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // The magnitude is never negative, so negating it can't overflow. The range check comes after
  // the sign: "-2147483648" is taken, "2147483648" is not.
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < kMinOutputTokenLimit || value > kMaxOutputTokenLimit) return std::nullopt;
  return value;
}

// A negative limit may be typed but is kept as 0, so -5 becomes 0; no limit stays no limit.
std::optional<std::int64_t> stored_output_token_limit(std::optional<std::int64_t> typed) {
  if (typed && *typed < 0) return 0;
  return typed;
}

std::string output_token_limit_text(std::optional<std::int64_t> limit) {
  if (!limit) return {};
  return fmt::format("{}", *limit);
}

// Blank text means no prompt. Other text is returned untrimmed, with its outer white space.
std::optional<xstd::SharedString> system_prompt_from_text(xstd::SharedString text) {
  if (xstd::trim_white_space(text.view()).empty()) return std::nullopt;
  return text;
}

const SamplingSlider& sampling_slider(SamplingSetting setting) { return kSliders[static_cast<std::size_t>(setting)]; }

// An unset temperature reads "Temperature: 0.5": the default is only shown, not written to the
// setting.
std::string sampling_label(SamplingSetting setting, std::optional<double> value) {
  const SamplingSlider& slider = sampling_slider(setting);
  return fmt::format("{}{:.1f}", slider.label, value.value_or(slider.shown_default));
}

float sampling_slider_start(SamplingSetting setting, std::optional<double> value) {
  return static_cast<float>(value.value_or(sampling_slider(setting).shown_default));
}

// Widened before clamping, so the result lies within the slider's ends even if the thumb's float
// runs slightly past them.
double sampling_value_from_slider(SamplingSetting setting, float value) {
  const SamplingSlider& slider = sampling_slider(setting);
  return std::clamp(static_cast<double>(value), static_cast<double>(slider.min), static_cast<double>(slider.max));
}

}  // namespace lomira_ai_chat::ai_chat::xthread::edit_thread
