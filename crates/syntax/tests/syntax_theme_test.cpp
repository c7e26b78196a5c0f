// The theme catalogue: which themes are offered, their names, inheritance
// across files, the defaults, and the sixteen themes the program carries.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "color/rgba.h"
#include "syntax/style.h"
#include "syntax/syntax_theme.h"
#include "xlog/fatal.h"
#include "xsystem/xtheme/theme_mode.h"

namespace syntax {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using xsystem::xtheme::ThemeMode;

// The tests cover the path from theme sources to finished themes: stems are filtered and turned
// into display names, the TOML is parsed and resolved over its parents, and the results are sorted
// by name. Some build a small catalogue from sources written in the test, which shows which inputs
// are dropped and what is reported. Others read the list carried by the program and hold its data
// to rules, such as both colours being present and no style key hiding another. The helpers here
// look themes up by display name, not by stem.
std::vector<std::string> names(std::span<const SyntaxTheme> themes) {
  std::vector<std::string> found;
  for (const SyntaxTheme& theme : themes) found.emplace_back(theme.name);
  return found;
}

// The theme named `name`, else null.
const SyntaxTheme* find_theme(std::span<const SyntaxTheme> themes, std::string_view name) {
  const auto it = std::ranges::find_if(themes, [&](const SyntaxTheme& theme) { return theme.name == name; });
  // The pointer refers to an element of the caller's list, so it is valid only as long as that
  // list is.
  return it == themes.end() ? nullptr : &*it;
}

// Looks up a theme that has to exist. A wrong name stops the test program with a message instead
// of dereferencing null, and the reference points into the program's own list.
const SyntaxTheme& carried(std::string_view name) {
  const SyntaxTheme* theme = find_theme(syntax_themes(), name);
  if (theme == nullptr) xlog::fatal(fmt::format("no carried theme is named {}", name));
  return *theme;
}

// Words end at an underscore, hyphen or space, between a small and a capital letter, and between
// letters and digits. In a run of capitals the last one belongs to the next word: "HTMLTheme"
// splits into HTML and Theme, which gives "Html Theme". Several separators in a row count as one,
// and those at either end add nothing.
TEST(ThemeDisplayName, SplitsStemsIntoCapitalisedWords) {
  struct Case {
    std::string_view stem;
    std::string_view name;
  };
  const Case cases[] = {
      {"github_light", "Github Light"},
      {"nord-night", "Nord Night"},
      {"catppuccin_mocha", "Catppuccin Mocha"},
      {"monokaiPro", "Monokai Pro"},
      {"HTMLTheme", "Html Theme"},
      {"theme2", "Theme 2"},
      {"2dark", "2 Dark"},
      {"base16Dark256", "Base 16 Dark 256"},
      {"GITHUB", "Github"},
      {"dark  -_twice", "Dark Twice"},
      {"_solarized_", "Solarized"},
  };
  for (const Case& c : cases) EXPECT_EQ(theme_display_name(c.stem), c.name) << c.stem;
}

// The family word may stand anywhere among the words of the stem, as in "my-nord-night-x", but
// must match in spelling and case, so "Nord" and "darcula" are refused. Hyphens are not counted:
// "github_dark_dimmed" fails because of its second underscore alone.
TEST(SyntaxThemes, OffersStemsWithAFamilyWordAndAtMostOneUnderscore) {
  struct Case {
    std::string_view stem;
    bool offered;
  };
  const Case cases[] = {
      {"nord", true},           {"nord-night", true},          {"my-nord-night-x", true},
      {"github_dark", true},    {"github_dark_dimmed", false}, {"monokai_pro_spectrum", false},
      {"dracula_at_night", false}, {"darcula", false},        {"solarised_dark", false},
      {"Nord", false},          {"catppuccin", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_offered_theme_stem(c.stem), c.offered) << c.stem;
}

TEST(SyntaxThemes, BuildsTheOfferedThemesOfAGivenCatalogueSortedByName) {
  // The byte 0xff cannot occur in UTF-8. It stands in a TOML comment here, so a theme is dropped
  // even when the bad byte touches none of its styles.
  const std::string not_utf8 = "keyword = \"red\"\n# \xff\n";
  const ThemeSource sources[] = {
      {"nord", R"(keyword = "red")"},
      {"github_dark_dimmed", R"(keyword = "red")"},
      {"monokai_pro_spectrum", R"(keyword = "red")"},
      {"dracula_at_night", R"(keyword = "red")"},
      {"darcula", R"(keyword = "red")"},
      {"dracula", "keyword = = broken"},
      {"solarized_x", not_utf8},
      {"catppuccin_a", R"("ui.text" = "blue")"},
      // A later file of the same stem replaces an earlier one.
      {"catppuccin_a", R"("ui.text" = "green")"},
      {"Monokai", R"(keyword = "red")"},
  };
  const auto themes = build_syntax_themes(sources);
  // Ten sources give two themes: five stems are not offered, one text does not parse, one is not
  // UTF-8, and the two files of one stem count once. A bad source costs only its own theme, not
  // the whole list.
  EXPECT_THAT(names(themes), ElementsAre("Catppuccin A", "Nord"));
  // Green is the colour of the second file with this stem; blue would mean that the first had been
  // kept.
  EXPECT_EQ(themes.front().text_color(), color::rgb(0, 255, 0));
  EXPECT_EQ(themes.front().theme_mode, std::nullopt);
}

// The first two themes inherit from each other, the third names a parent that does not exist, the
// fourth one that is not offered, and the fifth gives a number. Each is left out alone, while the
// sound pair at the end is still built.
TEST(SyntaxThemes, LeavesOutThemesWhoseInheritanceFailsWithALineOnStandardError) {
  const ThemeSource sources[] = {
      {"nord_a", R"(inherits = "nord_b")"},
      {"nord_b", R"(inherits = "nord_a")"},
      {"nord_c", R"(inherits = "nord_gone")"},
      // Only offered stems can be parents.
      {"nord_d", R"(inherits = "other")"},
      {"other", R"(keyword = "red")"},
      {"nord_e", R"(inherits = 1)"},
      {"nord_f", R"(inherits = "nord_g")"},
      {"nord_g", R"(keyword = "red")"},
  };
  ::testing::internal::CaptureStderr();
  const auto themes = build_syntax_themes(sources);
  const std::string errors = ::testing::internal::GetCapturedStderr();

  EXPECT_THAT(names(themes), ElementsAre("Nord F", "Nord G"));
  // The whole of standard error is compared, so the lines must come in stem order, one per failed
  // theme, and nothing else may be printed. The unoffered stem gets no line, since being filtered
  // out is not an error.
  EXPECT_EQ(errors,
            "compute syntax theme error, name=nord_a\n"
            "compute syntax theme error, name=nord_b\n"
            "compute syntax theme error, name=nord_c\n"
            "compute syntax theme error, name=nord_d\n"
            "compute syntax theme error, name=nord_e\n");
}

TEST(SyntaxThemes, TheThemeColoursComeFromUiTextAndUiBackground) {
  const ThemeSource sources[] = {
      {"nord_tables", R"(
        "ui.text" = { fg = "#010203", bg = "#040506" }
        "ui.background" = { fg = "#070809", bg = "#0a0b0c" }
      )"},
      {"nord_plain", R"(
        "ui.text" = "#010203"
        "ui.background" = "#0a0b0c"
      )"},
      {"nord_unset", R"(
        "ui.text" = { bg = "#010203" }
        "ui.background" = { fg = "#0a0b0c" }
      )"},
      {"nord_none", R"(keyword = "#010203")"},
      {"nord_indexed", R"(
        "ui.text" = "7"
        "ui.background" = { bg = "default" }
      )"},
  };
  struct Case {
    std::string_view name;
    std::optional<color::Rgba> text_color;
    std::optional<color::Rgba> bg;
  };
  // The text colour is the fg of "ui.text" and the background is the bg of "ui.background"; the
  // opposite halves are ignored. In the last case the numbered colour "7" has no RGBA value and
  // gives none, whereas "default" gives a value that is present but fully transparent.
  const Case cases[] = {
      {"Nord Tables", color::rgb_hex(0x010203), color::rgb_hex(0x0a0b0c)},
      // A plain colour is a style's fg: text colour yes, background no.
      {"Nord Plain", color::rgb_hex(0x010203), std::nullopt},
      {"Nord Unset", std::nullopt, std::nullopt},
      {"Nord None", std::nullopt, std::nullopt},
      {"Nord Indexed", std::nullopt, color::Rgba{0, 0, 0, 0}},
  };
  const auto themes = build_syntax_themes(sources);
  for (const Case& c : cases) {
    const SyntaxTheme* theme = find_theme(themes, c.name);
    ASSERT_NE(theme, nullptr) << c.name;
    EXPECT_EQ(theme->text_color(), c.text_color) << c.name;
    EXPECT_EQ(theme->bg(), c.bg) << c.name;
  }
}

TEST(SyntaxThemes, TheProgramOffersSixteenThemesEachWithBothColours) {
  const auto& themes = syntax_themes();
  // The list is exact and in order, so adding, removing or renaming a carried theme means changing
  // it here, at its sorted place.
  EXPECT_THAT(names(themes),
              ElementsAreArray({"Catppuccin Frappe", "Catppuccin Latte", "Catppuccin Macchiato", "Catppuccin Mocha",
                                "Dracula", "Github Dark", "Github Light", "Monokai", "Monokai Aqua", "Monokai Pro",
                                "Monokai Soda", "Nord", "Nord Light", "Nord Night", "Solarized Dark",
                                "Solarized Light"}));
  for (const SyntaxTheme& theme : themes) {
    EXPECT_TRUE(theme.text_color()) << std::string_view(theme.name);
    EXPECT_TRUE(theme.bg()) << std::string_view(theme.name);
    // Equal colours would make unstyled text invisible on its background.
    EXPECT_NE(theme.text_color(), theme.bg()) << std::string_view(theme.name);
  }
}

TEST(SyntaxThemes, EveryStyleOfTheCarriedThemesIsReadWholeAndCanApply) {
  for (const SyntaxTheme& theme : syntax_themes()) {
    for (const auto& [key, style] : theme.styles) {
      // A style that names a colour its palette lacks loses it (with a warning).
      EXPECT_TRUE(style.fg || style.bg) << std::string_view(theme.name) << ": " << key;
      for (const std::optional<Color>& colour : {style.fg, style.bg}) {
        if (colour) {
          // Conversion to RGBA yields nothing for a colour given by number, so the carried themes
          // may only use colours that have a value of their own.
          EXPECT_TRUE(to_rgba(*colour)) << std::string_view(theme.name) << ": " << key << " has a colour number";
        }
      }
      // The shortest key that begins a capture name styles it: a key that a
      // shorter key of the same theme begins would never apply.
      for (const auto& [shorter, unused] : theme.styles) {
        // The loop also compares each key with itself, and the strict size test lets that pass.
        // With both "keyword" and "keyword.function" in a theme, the longer one would be reported
        // here.
        EXPECT_FALSE(shorter.size() < key.size() && key.starts_with(shorter))
            << std::string_view(theme.name) << ": \"" << key << "\" is hidden by \"" << shorter << "\"";
      }
    }
  }
}

TEST(SyntaxThemes, TheCarriedThemesStyleTheCommonCaptureNames) {
  // Capture names of the highlight queries, and the dotted forms some
  // grammars use; a key styles every capture name it begins.
  const std::string_view captures[] = {
      "attribute", "boolean", "comment", "comment.documentation", "constant.builtin", "constructor", "field", "float",
      "function.method", "keyword", "keyword.function", "keyword.return", "label", "markup.heading.1",
      "markup.link.url", "namespace", "number", "operator", "parameter", "property", "punctuation.bracket",
      "punctuation.delimiter", "string.special", "tag.attribute", "text.emphasis", "text.literal", "text.title",
      "type.builtin", "variable.builtin", "variable.member",
  };
  for (const SyntaxTheme& theme : syntax_themes()) {
    for (const std::string_view capture : captures) {
      // A match on the beginning is enough: "markup.heading.1" is styled by a key "markup.heading"
      // as well as by "markup".
      const bool styled =
          std::ranges::any_of(theme.styles, [&](const auto& entry) { return capture.starts_with(entry.first); });
      EXPECT_TRUE(styled) << std::string_view(theme.name) << " leaves " << capture << " unstyled";
    }
  }
}

TEST(SyntaxThemes, ChildThemesInheritWhatTheyDoNotSet) {
  const SyntaxTheme& nord = carried("Nord");
  const SyntaxTheme& night = carried("Nord Night");
  EXPECT_NE(night.bg(), nord.bg());
  EXPECT_EQ(night.text_color(), nord.text_color());
  // Every key but the background must carry the same style as in the parent. The size check after
  // the loop adds that the child has no keys of its own, which the loop could not notice.
  for (const auto& [key, style] : nord.styles) {
    if (key != "ui.background") {
      EXPECT_EQ(night.styles.at(key), style) << key;
    }
  }
  EXPECT_EQ(night.styles.size(), nord.styles.size());

  // The Catppuccin flavours keep Mocha's styles over their own palettes.
  const SyntaxTheme& mocha = carried("Catppuccin Mocha");
  const SyntaxTheme& latte = carried("Catppuccin Latte");
  EXPECT_EQ(latte.styles.size(), mocha.styles.size());
  // The style is the same in both themes, but the colour name in it is looked up only after the
  // palettes are merged. One inherited entry therefore gives a different colour under each
  // flavour's palette.
  EXPECT_EQ(mocha.styles.at("keyword").fg, Color(RgbColor{0xcb, 0xa6, 0xf7}));
  EXPECT_EQ(latte.styles.at("keyword").fg, Color(RgbColor{0x88, 0x39, 0xef}));
  EXPECT_EQ(latte.styles.at("comment").modifiers, mocha.styles.at("comment").modifiers);
  EXPECT_EQ(latte.bg(), color::rgb_hex(0xeff1f5));
  EXPECT_NE(carried("Catppuccin Frappe").bg(), mocha.bg());
  EXPECT_NE(carried("Catppuccin Macchiato").bg(), mocha.bg());

  const SyntaxTheme& monokai = carried("Monokai");
  const SyntaxTheme& aqua = carried("Monokai Aqua");
  // The child changes the keyword style but not the background or the string style, so overriding
  // one key must leave the others inherited.
  EXPECT_EQ(aqua.bg(), monokai.bg());
  EXPECT_NE(aqua.styles.at("keyword"), monokai.styles.at("keyword"));
  EXPECT_EQ(aqua.styles.at("string"), monokai.styles.at("string"));
}

TEST(SyntaxThemes, TheDefaultsAreGithubLightAndGithubDark) {
  EXPECT_EQ(std::string_view(light_syntax_theme().name), "Github Light");
  EXPECT_EQ(std::string_view(dark_syntax_theme().name), "Github Dark");
  // Whole themes are compared, so the default must equal the catalogue entry in its styles too,
  // not just in its name.
  EXPECT_EQ(light_syntax_theme(), carried("Github Light"));
  EXPECT_EQ(light_syntax_theme().bg(), color::rgb_hex(0xffffff));

}

// The list holds only the dark default, so asking for the dark mode works and asking for the light
// one ends the process with a message naming the missing theme. There is no fallback to another
// theme, and an empty list stops in the same way.
TEST(SyntaxThemesDeathTest, AListWithoutTheDefaultStops) {
  const ThemeSource sources[] = {{"github_dark", R"(keyword = "red")"}};
  const auto themes = build_syntax_themes(sources);
  EXPECT_EQ(std::string_view(default_syntax_theme(themes, ThemeMode::Dark).name), "Github Dark");
  EXPECT_DEATH(default_syntax_theme(themes, ThemeMode::Light), "syntax theme github light should be present");
  EXPECT_DEATH(default_syntax_theme({}, ThemeMode::Dark), "syntax theme github dark should be present");
}

}  // namespace
}  // namespace syntax
