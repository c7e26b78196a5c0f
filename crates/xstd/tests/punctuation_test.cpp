/*
 * Checks the classification of single code points, with a label in each row to identify a failure.
 */
#include <gtest/gtest.h>

#include "xstd/punctuation.h"

namespace xstd {
namespace {

TEST(Punctuation, PunctuationMarksAndSymbolsOfEveryScriptAndNothingElse) {
  struct Case {
    const char* label;
    char32_t c;
    bool expected;
  };
  // The false rows include a digit, a space and a combining mark from outside ASCII, so an
  // implementation that accepts whatever is not an ASCII letter or digit fails here.
  const Case cases[] = {
      {"ASCII full stop", U'.', true},
      {"ASCII dollar sign (a symbol)", U'$', true},
      {"em dash", U'\u2014', true},
      {"left guillemet (initial quote)", U'\u00AB', true},
      {"ideographic full stop", U'\u3002', true},
      {"euro sign", U'\u20AC', true},
      {"an emoji", U'\U0001F600', true},
      {"ASCII letter", U'a', false},
      {"accented letter", U'\u00E9', false},
      {"CJK ideograph", U'\u4E2D', false},
      {"Arabic-Indic digit", U'\u0663', false},
      {"no-break space", U'\u00A0', false},
      {"combining acute accent", U'\u0301', false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_punctuation_or_symbol(c.c), c.expected) << c.label;
}

}  // namespace
}  // namespace xstd
