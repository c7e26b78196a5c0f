// Colours, palettes and styles as a theme's TOML gives them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "color/rgba.h"
#include "syntax/palette.h"
#include "syntax/style.h"
#include "syntax/theme_table.h"
#include "xlog/testing/log_capture.h"

namespace syntax {
namespace {

using ::testing::ElementsAre;

// A style with the fields `fill` sets.
template <typename F>
Style style_with(F fill) {
  Style style;
  // The callback changes the style in place. Fields it leaves alone keep their defaults, so
  // comparing a parsed style with the result also shows that the parser set nothing else.
  fill(style);
  return style;
}

// A leading "#" selects the hex form, read as three pairs: "#0550ae" is 05, 50 and ae, in either
// letter case. Text without it is a decimal terminal colour number from 0 to 255, which may have
// one plus sign.
TEST(RgbFromStr, ReadsHexAndTerminalNumbers) {
  struct Case {
    std::string_view text;
    Color color;
  };
  const Case cases[] = {
      {"#0550ae", RgbColor{0x05, 0x50, 0xae}},
      {"#0550AE", RgbColor{0x05, 0x50, 0xae}},
      // Only the first six digits count: an alpha pair, or anything else, is ignored.
      {"#0550ae80", RgbColor{0x05, 0x50, 0xae}},
      {"#0550aezz", RgbColor{0x05, 0x50, 0xae}},
      {"7", IndexedColor{7}},
      {"+7", IndexedColor{7}},
      {"0", IndexedColor{0}},
      {"255", IndexedColor{255}},
  };
  for (const Case& c : cases) {
    const auto color = rgb_from_str(c.text);
    ASSERT_TRUE(color) << c.text << ": " << color.error().message();
    EXPECT_EQ(*color, c.color) << c.text;
  }
}

TEST(RgbFromStr, QuotesTheTextItCannotRead) {
  // The first six characters after "#" must all be hex digits. Signs are listed because a number
  // parser working on pairs could take "+5" for 5, and "é" because it fills two bytes in UTF-8, so
  // cutting the text by bytes can split it.
  const std::string_view hex_failures[] = {"#", "#05ae", "#0550a", "#0550ag", "#g550ae", "#05é0ae", "#+5+0ae"};
  for (const std::string_view text : hex_failures) {
    const auto color = rgb_from_str(text);
    ASSERT_FALSE(color) << text;
    EXPECT_EQ(color.error().message(), "hex should be valid, str=" + std::string(text));
  }
  // These lack the "#" and so fail as numbers: no digits, out of range, or characters around the
  // digits. "red" is among them because colour names belong to Palette; this function knows none.
  const std::string_view ansi_failures[] = {"", "+", "-1", "256", "1000", "7a", " 7", "red", "++7"};
  for (const std::string_view text : ansi_failures) {
    const auto color = rgb_from_str(text);
    ASSERT_FALSE(color) << text;
    EXPECT_EQ(color.error().message(), "ansi should be valid, str=" + std::string(text));
  }
}

// The result is optional. Named and RGB colours have a value, but a terminal number has none, so a
// caller must cope with a colour that cannot be drawn. Reset does have a value, one with zero
// alpha, and must not be confused with the missing one.
TEST(Color, ConvertsToRgbaByItsTable) {
  EXPECT_EQ(to_rgba(NamedColor::Reset), (color::Rgba{0, 0, 0, 0})) << "default is transparent, not the background";
  EXPECT_EQ(to_rgba(NamedColor::Black), color::rgb(0, 0, 0));
  EXPECT_EQ(to_rgba(NamedColor::Gray), color::rgb(128, 128, 128));
  EXPECT_EQ(to_rgba(NamedColor::LightGray), color::rgb(192, 192, 192));
  EXPECT_EQ(to_rgba(NamedColor::LightMagenta), color::rgb(255, 128, 255));
  EXPECT_EQ(to_rgba(NamedColor::White), color::rgb(255, 255, 255));
  EXPECT_EQ(to_rgba(RgbColor{0x05, 0x50, 0xae}), color::rgb_hex(0x0550ae));
  EXPECT_EQ(to_rgba(IndexedColor{7}), std::nullopt) << "a terminal colour number has no RGB form";
}

TEST(Palette, TheDefaultHoldsTheSeventeenNames) {
  const Palette palette;
  // The table kColorNames is the source of the defaults, so a name added there is covered by this
  // loop, and the count below then has to follow.
  for (const ColorName& named : kColorNames) EXPECT_EQ(palette.get(named.name), Color(named.color)) << named.name;
  EXPECT_EQ(std::size(kColorNames), 17u);
  EXPECT_EQ(palette.get("light-red"), Color(NamedColor::LightRed));
  // Names are matched as spelled, with no alias for "gray"; an unknown one gives an empty
  // optional, not an error.
  EXPECT_EQ(palette.get("grey"), std::nullopt);
}

// parse_color looks the text up as a palette name first and reads it as a colour only if that
// fails. Here "7" is an entry, so it gives 10, 11, 12 and not terminal colour 7, while "8" has no
// entry and stays a terminal number. Even a valid hex text can be redefined this way.
TEST(Palette, ANameIsFoundBeforeAnyColourText) {
  const toml::table theme = toml::parse(R"(
    red = "#010203"
    "7" = "#0a0b0c"
    "#ffffff" = "#000000"
  )");
  const auto palette = Palette::from_toml(theme);
  ASSERT_TRUE(palette);
  EXPECT_EQ(palette->get("red"), Color(RgbColor{1, 2, 3})) << "an entry replaces the default of its name";
  EXPECT_EQ(palette->get("blue"), Color(NamedColor::Blue)) << "the other defaults stay";

  // parse_color takes a TOML node, not a string, so the text is wrapped in a value first.
  const auto color = [&](std::string_view text) { return palette->parse_color(toml::value<std::string>(text)); };
  EXPECT_EQ(color("red"), Color(RgbColor{1, 2, 3}));
  EXPECT_EQ(color("7"), Color(RgbColor{10, 11, 12}));
  EXPECT_EQ(color("#ffffff"), Color(RgbColor{0, 0, 0}));
  EXPECT_EQ(color("8"), Color(IndexedColor{8}));
  EXPECT_EQ(color("default"), Color(NamedColor::Reset));
}

// Entry values go through the colour text parser alone, so an entry can refer neither to another
// entry ("a") nor to a default name ("red"). One bad entry fails the whole palette, even when the
// entries before it were good.
TEST(Palette, EntriesAreColourTextsNeverOtherNames) {
  struct Case {
    std::string_view toml;
    std::string error;
  };
  const Case cases[] = {
      {"a = 5", "value is invalid, value=5"},
      {"a = \"#123456\"\nb = [\"x\"]", "value is invalid, value=[ \"x\" ]"},
      {"a = \"#123456\"\nb = \"a\"", "ansi should be valid, str=a"},
      {"a = \"red\"", "ansi should be valid, str=red"},
  };
  for (const Case& c : cases) {
    const auto palette = Palette::from_toml(toml::parse(c.toml));
    ASSERT_FALSE(palette) << c.toml;
    EXPECT_EQ(palette.error().message(), c.error) << c.toml;
  }
  const auto not_a_table = Palette::from_toml(toml::value<std::string>("#123456"));
  ASSERT_TRUE(not_a_table);
  EXPECT_EQ(not_a_table->get("red"), Color(NamedColor::Red)) << "a value that is not a table is the default palette";
}

// The style of `key` in `theme`, filled as far as it could be read, and the
// error that stopped the reading.
struct ReadStyle {
  Style style;
  std::optional<std::string> error;
};

// The theme must contain `key`, and its "palette", if present, must be readable: both are
// dereferenced without a check. Without a "palette" the default names apply.
ReadStyle read_style(const toml::table& theme, std::string_view key = "s") {
  Palette palette;
  if (const toml::node* entries = theme.get("palette")) palette = *Palette::from_toml(*entries);
  ReadStyle read;
  // parse_style fills the style it is given instead of returning one, which is how the fields read
  // before an error survive in the result.
  if (auto filled = palette.parse_style(read.style, *theme.get(key)); !filled) read.error = filled.error().message();
  return read;
}

TEST(ParseStyle, ReadsEveryField) {
  const toml::table theme = toml::parse(R"(
    plain = "accent"
    full = { fg = "#102030", bg = "accent", modifiers = ["bold", "underlined", "italic", "bold"], underline = { color = "light-cyan", style = "curl" } }
    line = { modifiers = ["underlined"], underline = { style = "dashed" } }
    [palette]
    accent = "#aabbcc"
  )");
  // A bare string is short for a style with that foreground and nothing else.
  EXPECT_EQ(read_style(theme, "plain").style, style_with([](Style& s) { s.fg = RgbColor{0xaa, 0xbb, 0xcc}; }));

  const ReadStyle full = read_style(theme, "full");
  EXPECT_EQ(full.error, std::nullopt);
  EXPECT_EQ(full.style.fg, Color(RgbColor{0x10, 0x20, 0x30}));
  EXPECT_EQ(full.style.bg, Color(RgbColor{0xaa, 0xbb, 0xcc}));
  EXPECT_EQ(full.style.underline_color, Color(NamedColor::LightCyan));
  // The "underlined" modifier sets an underline style of its own, which the "underline" table then
  // replaces with the curl. Were they read the other way round, the modifier would overwrite it.
  EXPECT_EQ(full.style.underline_style, UnderlineStyle::Curl) << "\"modifiers\" is read before \"underline\"";
  EXPECT_THAT(full.style.modifiers, ElementsAre(Modifier::BOLD, Modifier::ITALIC, Modifier::BOLD))
      << "\"underlined\" is the underline, not a modifier; repeats are kept";

  EXPECT_EQ(read_style(theme, "line").style.underline_style, UnderlineStyle::Dashed);
}

// A toml++ table is walked in key order, not in the order written, so the order is bg, fg,
// modifiers, underline. That decides what is kept: with a bad fg, a bg written after it is still
// read. Lists fill item by item, so ["bold", "blink", "italic"] leaves bold behind.
TEST(ParseStyle, TheFirstErrorStopsTheReadingAndEarlierKeysStay) {
  struct Case {
    std::string_view toml;
    std::string error;
    Style kept;
  };
  const Case cases[] = {
      // "bg" comes before "fg" in key order.
      {R"(s = { fg = "no-such-colour", bg = "#010203" })", "ansi should be valid, str=no-such-colour",
       style_with([](Style& s) { s.bg = RgbColor{1, 2, 3}; })},
      {R"(s = { fg = 5 })", "value is invalid, value=5", Style{}},
      {R"(s = 5)", "value is invalid, value=5", Style{}},
      {R"(s = { fg = { r = 1 } })", "value is invalid, value={ r = 1 }", Style{}},
      {R"(s = { bg = "red", modifiers = "bold" })", "Modifiers should be an array",
       style_with([](Style& s) { s.bg = NamedColor::Red; })},
      {R"(s = { modifiers = ["bold", "blink", "italic"] })", R"(modifier should be valid, value="blink")",
       style_with([](Style& s) { s.modifiers = {Modifier::BOLD}; })},
      {R"(s = { modifiers = [1] })", "modifier should be valid, value=1", Style{}},
      {R"(s = { underline = "line" })", "underline should be table", Style{}},
      {R"(s = { underline = { style = "wavy" } })", R"(underline style shouble be valid, value="wavy")", Style{}},
      {R"(s = { underline = { style = 2 } })", "underline style shouble be valid, value=2", Style{}},
      {R"(s = { underline = { color = "red", width = 2 } })", "unknown underline attribute: width",
       style_with([](Style& s) { s.underline_color = NamedColor::Red; })},
      {R"(s = { bg = "red", italic = true, fg = "blue" })", "style attribute invalid: name=italic",
       style_with([](Style& s) {
         // The unknown key "italic" is written between the two colours but sorts after both, so
         // both are set by the time it stops the reading.
         s.bg = NamedColor::Red;
         s.fg = NamedColor::Blue;
       })},
  };
  for (const Case& c : cases) {
    const ReadStyle read = read_style(toml::parse(c.toml));
    EXPECT_EQ(read.error, c.error) << c.toml;
    EXPECT_EQ(read.style, c.kept) << c.toml;
  }
}

// These are the messages of the name lookups themselves. parse_style reports its own text with the
// offending value instead, as the cases above show.
TEST(ParseStyle, NamesOutsideTheVocabulariesFailWithTheParsersOwnTexts) {
  EXPECT_EQ(modifier_from_name("slow_blink"), Modifier::SLOW_BLINK);
  // The value is 2 to the power 8, one more than a byte can hold, so storage for modifiers must be
  // wider than that.
  EXPECT_EQ(static_cast<int>(Modifier::CROSSED_OUT), 256);
  // "underlined" is no modifier here; parse_style has to handle it apart, as an underline style.
  EXPECT_EQ(modifier_from_name("underlined").error().message(), "Invalid modifier");
  EXPECT_EQ(underline_style_from_name("double_line"), UnderlineStyle::DoubleLine);
  EXPECT_EQ(underline_style_from_name("Line").error().message(), "Invalid underline style");
}

TEST(ComputeSyntaxThemeStyles, KeepsABadStyleAsFarAsItWasReadWithOneWarning) {
  // The quotes around "ui.background" make it one key with a dot in it. Unquoted, TOML would read
  // a table "ui" holding "background".
  const toml::table theme = toml::parse(R"(
    inherits = "parent"
    keyword = "accent"
    "ui.background" = { fg = "nope", bg = "accent" }
    [palette]
    accent = "#aabbcc"
  )");
  // The capture has to exist before the styles are computed, or the warning would go unrecorded.
  xlog::testing::LogCapture capture;
  const auto styles = compute_syntax_theme_styles("mine", theme);

  EXPECT_THAT(capture.messages(xlog::Level::Warn),
              ElementsAre("style should be valid, name=mine, key=ui.background, error=ansi should be valid, str=nope"));
  EXPECT_EQ(capture.records().front().target, "syntax::syntax_theme::compute_syntax_theme_styles");
  ASSERT_EQ(styles.size(), 2u) << "\"inherits\" and \"palette\" are not styles";
  EXPECT_EQ(styles.at("keyword"), style_with([](Style& s) { s.fg = RgbColor{0xaa, 0xbb, 0xcc}; }));
  // The background survives the bad foreground because "bg" is read first; the style stays in the
  // map with what it has.
  EXPECT_EQ(styles.at("ui.background"), style_with([](Style& s) { s.bg = RgbColor{0xaa, 0xbb, 0xcc}; }));
}

// The single entry "broken" makes the palette unreadable, which discards its good entries too.
// "red" then means the default red, and "accent", not a default name, is tried as a colour number
// and fails. That failure is the one visible sign of the bad palette.
TEST(ComputeSyntaxThemeStyles, APaletteThatCannotBeReadFallsBackToTheDefaultsSilently) {
  const toml::table theme = toml::parse(R"(
    keyword = "red"
    string = "accent"
    [palette]
    red = "#010203"
    accent = "#aabbcc"
    broken = 1
  )");
  xlog::testing::LogCapture capture;
  const auto styles = compute_syntax_theme_styles("mine", theme);

  EXPECT_EQ(styles.at("keyword").fg, Color(NamedColor::Red)) << "the default red, not the palette's";
  // The entry for "string" is still there, with an empty style; at() would throw if the failed
  // style had been dropped.
  EXPECT_EQ(styles.at("string").fg, std::nullopt);
  EXPECT_THAT(capture.messages(xlog::Level::Warn),
              ElementsAre("style should be valid, name=mine, key=string, error=ansi should be valid, str=accent"))
      << "the palette itself costs no message; its names then fail as colours";
}

}  // namespace
}  // namespace syntax
