// What the thread settings drawers show for a setting and what their inputs
// turn into one: the context limit's labels and marked option, the output
// token limit's accepted texts, the system prompt's blank texts and the
// sliders' labels and stored values.

#include "lomira_ai_chat/ai_chat/xthread/edit_thread/setting_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lomira_ai_chat::ai_chat::xthread::edit_thread {
namespace {

// Checks label and option index together for each limit, since both are derived from the same
// number and must agree on what it means.
TEST(MessageContextLimit, LabelsAndTheMarkedOption) {
  struct Case {
    std::optional<std::int64_t> limit;
    std::string_view label;
    // 0 for no limit, limit + 1 for 0 to 10, and nothing for a number outside that range.
    std::optional<std::size_t> option;
  };
  const Case cases[] = {
      {std::nullopt, "All previous messages", 0},
      {0, "No messages", 1},
      {1, "Last 1 message", 2},
      {2, "Last 2 messages", 3},
      {10, "Last 10 messages", 11},
      // Only stored rows hold these; the select marks nothing for them.
      {11, "Last 11 messages", std::nullopt},
      {-3, "Last -3 messages", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The label covers every limit in the table, even those without an option: 11 and -3 still get
    // a text. Only 1 takes the singular.
    EXPECT_EQ(message_context_content(c.limit).view(), c.label);
    EXPECT_EQ(message_context_option_ix(c.limit), c.option);
  }
}

// The cases pair what may stand in the field with what it means. One sign may lead, zeros in front
// are fine, and the number has to fit 32 bits: 2147483647 is taken, 2147483648 is not.
TEST(OutputTokenLimit, TheFieldTakesASigned32BitNumberAndOnlyAnEmptyFieldIsNoLimit) {
  struct Case {
    std::string_view text;
    bool taken;
    std::optional<std::int64_t> limit;  // for a taken text
  };
  const Case cases[] = {
      {"", true, std::nullopt},
      {"0", true, 0},
      {"000", true, 0},
      {"-0", true, 0},
      {"12", true, 12},
      {"007", true, 7},
      {"+5", true, 5},
      {"-5", true, -5},
      {"-007", true, -7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483648},
      {"2147483648", false, {}},
      {"-2147483649", false, {}},
      {"21474836470", false, {}},
      {"99999999999999999999999", false, {}},
      {"-", false, {}},
      {"+", false, {}},
      {"--5", false, {}},
      {"+-5", false, {}},
      {"5-", false, {}},
      {"12a", false, {}},
      {"1 2", false, {}},
      {" 12", false, {}},
      {"- 5", false, {}},
      {"1.5", false, {}},
      {"\xD9\xA3", false, {}},  // an Arabic-Indic digit three
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(is_output_token_limit_text(c.text), c.taken);
    // A refused text never becomes the field's content, so only accepted texts are converted. For
    // the others the limit in the table means nothing.
    if (c.taken) {
      EXPECT_EQ(output_token_limit_from_text(c.text), c.limit);
    }
  }
}

// Negative limits are raised to 0, down to the lowest 32-bit number; an unset limit stays unset
// and does not turn into 0.
TEST(OutputTokenLimit, AStoredThreadKeepsANegativeLimitAsZero) {
  EXPECT_EQ(stored_output_token_limit(std::nullopt), std::nullopt);
  EXPECT_EQ(stored_output_token_limit(0), 0);
  EXPECT_EQ(stored_output_token_limit(12), 12);
  EXPECT_EQ(stored_output_token_limit(-5), 0);
  EXPECT_EQ(stored_output_token_limit(-2147483648), 0);
}

// The way back from limit to text. No limit gives an empty field, distinct from the "0" of a limit
// of zero, and the number is written without a plus or leading zeros, so 007 comes back as 7.
TEST(OutputTokenLimit, TheFieldShowsTheLimitTheThreadHolds) {
  EXPECT_EQ(output_token_limit_text(std::nullopt), "");
  EXPECT_EQ(output_token_limit_text(7), "7");
  EXPECT_EQ(output_token_limit_text(0), "0");
  EXPECT_EQ(output_token_limit_text(-5), "-5");
  EXPECT_EQ(output_token_limit_text(-2147483648), "-2147483648");
  EXPECT_EQ(output_token_limit_text(2147483647), "2147483647");
}

TEST(SystemPrompt, WhiteSpaceAloneIsNoPromptAndAnyOtherTextIsKeptAsTyped) {
  EXPECT_EQ(system_prompt_from_text(xstd::SharedString("")), std::nullopt);
  EXPECT_EQ(system_prompt_from_text(xstd::SharedString("   ")), std::nullopt);
  // The no-break space is two bytes in UTF-8, so a check for ASCII white space alone would take
  // this text for a prompt.
  EXPECT_EQ(system_prompt_from_text(xstd::SharedString(" \t\n\xC2\xA0")), std::nullopt);  // with a no-break space
  EXPECT_EQ(system_prompt_from_text(xstd::SharedString(" a ")), xstd::SharedString(" a "));
  // The blank test decides only whether there is a prompt; it trims nothing, so the line break at
  // the end survives.
  EXPECT_EQ(system_prompt_from_text(xstd::SharedString("Be brief.\n")), xstd::SharedString("Be brief.\n"));
}

// Without a value the label shows the setting's default: 0.5, 1.0 and 0.0 in the first three
// lines. Rounding to one decimal hides the float's tail, so 0.30000001192092896 reads 0.3.
TEST(SamplingSliders, LabelsShowOneDecimalOfTheValueOrTheDefault) {
  EXPECT_EQ(sampling_label(SamplingSetting::Temperature, std::nullopt), "Temperature: 0.5");
  EXPECT_EQ(sampling_label(SamplingSetting::TopP, std::nullopt), "Top P: 1.0");
  EXPECT_EQ(sampling_label(SamplingSetting::PresencePenalty, std::nullopt), "Presence Penalty: 0.0");
  EXPECT_EQ(sampling_label(SamplingSetting::FrequencyPenalty, -1.0), "Frequency Penalty: -1.0");
  EXPECT_EQ(sampling_label(SamplingSetting::Temperature, 0.30000001192092896), "Temperature: 0.3");
}

TEST(SamplingSliders, ASliderValueIsStoredWidenedAndInsideTheRange) {
  // The multiplication happens in float and the result is widened afterwards, hence the digits
  // behind 0.3.
  EXPECT_EQ(sampling_value_from_slider(SamplingSetting::Temperature, 3 * kSamplingStep), 0.30000001192092896);
  EXPECT_EQ(static_cast<double>(kSamplingStep), 0.10000000149011612);
  EXPECT_EQ(sampling_value_from_slider(SamplingSetting::PresencePenalty, -1.0f), -1.0);
  // Values past an end are pulled back to it: 1.5 becomes 1.0 here and -2.0 becomes -1.0 in the
  // next line.
  EXPECT_EQ(sampling_value_from_slider(SamplingSetting::TopP, 1.5f), 1.0);
  EXPECT_EQ(sampling_value_from_slider(SamplingSetting::FrequencyPenalty, -2.0f), -1.0);
  EXPECT_EQ(sampling_slider_start(SamplingSetting::TopP, std::nullopt), 1.0f);
  // Narrowing the stored double gives back exactly 0.3f, so a reopened slider starts where it was
  // left and does not drift.
  EXPECT_EQ(sampling_slider_start(SamplingSetting::Temperature, 0.30000001192092896), 0.3f);
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat::xthread::edit_thread
