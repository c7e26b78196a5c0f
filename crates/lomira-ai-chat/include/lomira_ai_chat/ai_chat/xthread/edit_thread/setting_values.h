#pragma once

// What the thread settings drawers show for a thread's settings and what
// their inputs turn into a setting: plain values, no entities.
//
//   message context limit   none "All previous messages", 0 "No messages",
//                           1 "Last 1 message", n "Last n messages"; the
//                           select offers none and 0 to 10
//   output token limit      the field takes a decimal number of 32 signed
//                           bits, an optional sign first; an empty field is
//                           no limit. A stored thread keeps a negative
//                           limit as 0
//   system prompt           a text of white space alone is no prompt; any
//                           other is kept as typed, its spaces included
//   sampling sliders        four settings on 0.1 steps; an unset one shows
//                           its default, which is never stored

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xstd/shared_string.h"

namespace lomira_ai_chat::ai_chat::xthread::edit_thread {

// ---- Message context limit ----------------------------------------------------

// The largest limit the select offers.
inline constexpr std::int64_t kMaxOfferedMessageContextLimit = 10;

xstd::SharedString message_context_content(std::optional<std::int64_t> limit);

// The position of the limit's option (none first, then 0 to 10); none for
// a limit the select does not offer.
std::optional<std::size_t> message_context_option_ix(std::optional<std::int64_t> limit);

// ---- Output token limit -------------------------------------------------------

// Whether the field takes `text` (the whole text an edit would leave).
bool is_output_token_limit_text(std::string_view text);

// The limit a text the field took stands for; none for an empty text.
std::optional<std::int64_t> output_token_limit_from_text(std::string_view text);

// What a stored thread keeps of a typed limit: a negative one becomes 0.
std::optional<std::int64_t> stored_output_token_limit(std::optional<std::int64_t> typed);

// What the field shows for a thread's limit: the number, or nothing for no
// limit.
std::string output_token_limit_text(std::optional<std::int64_t> limit);

// ---- System prompt ------------------------------------------------------------

std::optional<xstd::SharedString> system_prompt_from_text(xstd::SharedString text);

// ---- Sampling sliders ---------------------------------------------------------

// In the order the drawers show them.
enum class SamplingSetting : std::uint8_t { Temperature, PresencePenalty, FrequencyPenalty, TopP };

inline constexpr std::array<SamplingSetting, 4> kSamplingSettings{
    SamplingSetting::Temperature, SamplingSetting::PresencePenalty, SamplingSetting::FrequencyPenalty,
    SamplingSetting::TopP};

// Every slider moves in steps of this float (0.10000000149011612 as a double),
// so a stored value is a multiple of it rounded to float, widened.
inline constexpr float kSamplingStep = 0.1f;

struct SamplingSlider {
  std::string_view id;     // the slider's element id
  std::string_view label;  // followed by the value
  float min;
  float max;
  double shown_default;  // what an unset setting shows; never stored
  std::array<std::string_view, 3> end_labels;
  std::size_t end_label_count;
};

const SamplingSlider& sampling_slider(SamplingSetting setting);

// "Temperature: 0.5": the label and the value (or the default) with one decimal.
std::string sampling_label(SamplingSetting setting, std::optional<double> value);

// Where the slider starts: the value narrowed, or the default.
float sampling_slider_start(SamplingSetting setting, std::optional<double> value);

// The setting a slider value stores: widened, clamped into the range.
double sampling_value_from_slider(SamplingSetting setting, float value);

// The record's field of `setting` (a Thread or a TransientThread).
template <typename Settings>
auto& sampling_field(Settings& settings, SamplingSetting setting) {
  switch (setting) {
    case SamplingSetting::Temperature:
      return settings.temperature;
    case SamplingSetting::PresencePenalty:
      return settings.presence_penalty;
    case SamplingSetting::FrequencyPenalty:
      return settings.frequency_penalty;
    case SamplingSetting::TopP:
      break;
  }
  return settings.top_p;
}

}  // namespace lomira_ai_chat::ai_chat::xthread::edit_thread
