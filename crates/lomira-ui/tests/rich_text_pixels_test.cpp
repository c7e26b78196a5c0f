// A reply drawn by the kit's rich text through the offscreen renderer with
// the real fonts, in light and in dark: a heading, a numbered list with
// inline code, a table with aligned columns and a highlighted code block
// with its Copy button.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "lomira_ui/rich_text/files_folder.h"
#include "lomira_ui/rich_text/rich_text.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_icon_assets.h"
#include "tabler_assets.h"
#include "radix_themes/xtheme/theme.h"
#include "syntax/language_table.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda_gl/testing/gl_windows.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_text/testing/test_fonts.h"

namespace lomira_ui::rich_text {
namespace {

using xsystem::xtheme::ThemeMode;
using zuda::App;
using zuda::window::Window;

const std::filesystem::path kGoldens = LOMIRA_UI_GOLDENS_DIR;

constexpr std::string_view kReply = R"(# Comparing the two models

Both answered in time:

1. The small one calls `tokens()` once
2. The large one **twice**, and *explains* why

| Model | Tokens | Cost |
|:------|-------:|:----:|
| small | 12 | low |
| large | 3400 | high |

```rust
fn main() {
    let total = 12 + 3400;
    println!("{total} tokens");
}
```
)";

std::shared_ptr<zuda::testing::TestPlatform> gl_platform() {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  zuda_text::testing::use_linux_text_system(*platform);
  zuda_gl::testing::use_gl_renderers(*platform);
  return platform;
}

// The window's root: the reply in `view`, once made, on the content page's
// background and in its text colour.
auto reply_on_the_page(std::shared_ptr<std::optional<zuda::entity::Entity<RichText>>> view) {
  return [view = std::move(view)](Window&, App& app) {
    if (!*view) return zuda::components::div();
    const xtheme::Theme& theme = app.global<xtheme::Theme>();
    zuda::components::Div root = zuda::components::div().size_full().p_4().bg(theme.content_bg());
    root.style().text.emplace().color = theme.muted_color_scale().scale.step(12);
    return std::move(root).child(**view);
  };
}

TEST(KitRichTextPixels, AReplyInLightAndDark) {
  // As in a program that has shown Rust before: the block is highlighted
  // from its first frame rather than while its query compiles.
  ASSERT_TRUE(syntax::compile_syntax("rust"));
  for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    const bool dark = mode == ThemeMode::Dark;
    auto view = std::make_shared<std::optional<zuda::entity::Entity<RichText>>>();
    auto platform = gl_platform();
    zuda::testing::PointerScenario scenario(platform, reply_on_the_page(view));
    scenario.update([&](Window& window, App& app) {
      app.set_asset_manager(std::make_shared<testing::RadixIconAssets>());
      radix_themes::xtheme::Theme radix;
      radix.set_theme_mode_(mode);
      app.set_global(radix);
      app.set_global(xtheme::Theme(xtheme::ThemeVariant::Radix, radix, quillet_ui::xtheme::Theme().set_density(0)));
      app.set_global(syntax::SyntaxManager::make(dark ? syntax::dark_syntax_theme() : syntax::light_syntax_theme()));
      init_files_folder(std::filesystem::temp_directory_path(), app);
      *view = app.new_entity<RichText>(
          [&](zuda::entity::Context<RichText>& cx) { return RichText(xstd::SharedString(kReply), window, cx); });
    });
    scenario.redraw();
    const auto image = zuda_gl::testing::shown_image(scenario.native());
    ASSERT_TRUE(image) << image.error().report();
    EXPECT_TRUE(zuda_gl::testing::matches_golden(*image, kGoldens / (dark ? "reply_dark.png" : "reply_light.png"),
                                                 {.channel = 8, .pixels = 200}));
  }
}

// One reply with what models write and a reader must not lose: breaks,
// references, symbols the body font lacks, formulas, a rule, an indented
// block, a long numbered list, open and done tasks beside a plain item, a
// picture that is not fetched and words wider than the column.
constexpr std::string_view kEveryCase = R"(Two spaces end this line  
and a backslash this one\
so each part starts a line of its own.

References: &amp; &lt;tag&gt; &copy; &#x1F600; e&#x301; and an escaped \&amp; stays.

Symbols from a fallback font: ✗ ✔ ✘ ★ ❤

Inline $E = mc^2$ and on its own line:

$$
\sum_{i=1}^{n} i = \frac{n(n+1)}{2}
$$

---

    indented code
    in the code font

1. one
2. two
3. three
4. four
5. five
6. six
7. seven
8. eight
9. nine
10. ten
11. eleven
12. twelve

- [ ] an open task
- [x] a done task
- a plain item

![a chart of the costs](https://example.com/chart.png)
)";

// The icons the kit's rich text draws: the code block's Copy (radix) and
// the task boxes (tabler).
class RichTextIcons final : public zuda::asset::AssetManager {
 public:
  xstd::Result<std::optional<zuda::asset::AssetBytes>> load(std::string_view path) const override {
    auto tabler = tabler_.load(path);
    if (!tabler || *tabler) return tabler;
    return radix_.load(path);
  }
  xstd::Result<std::vector<xstd::SharedString>> list(std::string_view prefix) const override {
    return radix_.list(prefix);
  }

 private:
  tests::TablerAssets tabler_;
  testing::RadixIconAssets radix_;
};

// kEveryCase, then a 300-character word and the same in inline code, each
// wider than the column.
std::string every_case() {
  std::string word = "https://example.com/";
  for (char c = 'a'; word.size() < 300; c = c == 'z' ? 'a' : static_cast<char>(c + 1)) word += c;
  return fmt::format("{}\nA hash {} ends here.\n\nAs code `{}` too.\n", kEveryCase, word, word.substr(0, 200));
}

TEST(KitRichTextPixels, EveryCaseOfAReplyInLightAndDarkAtScalesOneAndTwo) {
  for (const float scale : {1.0f, 2.0f}) {
    for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
      const bool dark = mode == ThemeMode::Dark;
      auto view = std::make_shared<std::optional<zuda::entity::Entity<RichText>>>();
      auto platform = gl_platform();
      zuda::testing::PointerScenario scenario(platform, reply_on_the_page(view));
      scenario.native().simulate_resize({geometry::px(640), geometry::px(1200)}, scale);
      scenario.update([&](Window& window, App& app) {
        app.set_asset_manager(std::make_shared<RichTextIcons>());
        radix_themes::xtheme::Theme radix;
        radix.set_theme_mode_(mode);
        app.set_global(radix);
        app.set_global(xtheme::Theme(xtheme::ThemeVariant::Radix, radix, quillet_ui::xtheme::Theme().set_density(0)));
        app.set_global(syntax::SyntaxManager::make(dark ? syntax::dark_syntax_theme() : syntax::light_syntax_theme()));
        init_files_folder(std::filesystem::temp_directory_path(), app);
        *view = app.new_entity<RichText>(
            [&](zuda::entity::Context<RichText>& cx) { return RichText(xstd::SharedString(every_case()), window, cx); });
      });
      scenario.redraw();
      const auto image = zuda_gl::testing::shown_image(scenario.native());
      ASSERT_TRUE(image) << image.error().report();
      const std::string name = fmt::format("every_case_{}_{}x.png", dark ? "dark" : "light", static_cast<int>(scale));
      EXPECT_TRUE(zuda_gl::testing::matches_golden(*image, kGoldens / name, {.channel = 8, .pixels = 200})) << name;
    }
  }
}

}  // namespace
}  // namespace lomira_ui::rich_text
