// The kit's rich text in a window: attachment chips, inline pictures and
// file cards, where a click on them goes, and which images load, when and
// how often. Images and folders are real files in a temporary folder; the
// window draws through the headless renderer, whose scenes show the images
// painted and the text's glyphs.

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "color/hsla.h"
#include "headless/rich_text/markdown.h"
#include "headless/rich_text/rich_text_actions.h"
#include "lomira_ui/rich_text/files_folder.h"
#include "lomira_ui/rich_text/rich_text.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "xdirs/testing/temp_dir.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/asset/http_fetcher.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/scene/scene.h"
#include "zuda/testing/image_encoding.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"

namespace lomira_ui::rich_text {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using geometry::px;
using xtheme::ThemeVariant;
using zuda::App;
using zuda::window::Window;

// Every web address the framework's image loader asks for.
class RecordingFetcher final : public zuda::asset::HttpFetcher {
 public:
  explicit RecordingFetcher(std::shared_ptr<std::vector<std::string>> asked) : asked_(std::move(asked)) {}
  zuda::future::Future<xstd::Result<zuda::asset::FetchedResponse>> get(std::string uri, std::size_t) override {
    asked_->push_back(uri);
    co_return xstd::fail("no network in tests");
  }

 private:
  std::shared_ptr<std::vector<std::string>> asked_;
};

void write_png(const fs::path& path, std::uint32_t width, std::uint32_t height) {
  const std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4, 0x80);
  const std::vector<std::uint8_t> png = zuda::testing::encode_png(rgba, width, height);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
}

// A files folder with a 300 × 150 picture in it and one beside it, and a
// window showing one kit rich text 800 px wide at its top left.
class KitRichText {
 public:
  explicit KitRichText(std::string markdown, ThemeVariant variant = ThemeVariant::Radix)
      : files_(temp_.path() / "files"),
        scenario_([this](Window&, App&) {
          zuda::components::Div root = zuda::components::div();
          root.style().size.width = geometry::Length(px(800));
          if (view_) root.child_(*view_);
          return root;
        }) {
    fs::create_directory(files_);
    write_png(files_ / "picture one.png", 300, 150);
    write_png(files_ / "small.png", 50, 50);
    write_png(files_ / "wide.png", 1000, 100);
    write_png(temp_.path() / "outside.png", 300, 150);
    ::mkfifo((files_ / "pipe.png").c_str(), 0600);
    fs::create_symlink(temp_.path() / "outside.png", files_ / "link.png");
    replace(markdown, "{files}", files_.string());
    replace(markdown, "{temp}", temp_.path().string());
    scenario_.update([&](Window& window, App& app) {
      app.set_global(radix_themes::xtheme::Theme());
      app.set_global(xtheme::Theme(variant, radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme().set_density(0)));
      app.set_global(syntax::SyntaxManager::make(syntax::light_syntax_theme()));
      app.set_http_fetcher(std::make_shared<RecordingFetcher>(fetched_));
      init_files_folder(files_, app);
      view_ = app.new_entity<RichText>([&](zuda::entity::Context<RichText>& cx) {
        return RichText(xstd::SharedString(markdown), window, cx);
      });
    });
    scenario_.redraw();
  }

  zuda::testing::PointerScenario& scenario() { return scenario_; }
  zuda::testing::TestPlatform& platform() { return scenario_.platform(); }
  const zuda::entity::Entity<RichText>& view() const { return *view_; }
  const fs::path& files() const { return files_; }
  const std::vector<std::string>& fetched() const { return *fetched_; }

  // Lets the background work run, then draws what it brought.
  void settle() {
    platform().dispatcher().run_until_parked();
    scenario_.frame();
  }

  const zuda::scene::Scene& last_scene() { return scenario_.native().presented_scenes().back(); }

 private:
  static void replace(std::string& text, std::string_view from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }

  xdirs::testing::TempDir temp_;
  fs::path files_;
  std::shared_ptr<std::vector<std::string>> fetched_ = std::make_shared<std::vector<std::string>>();
  std::optional<zuda::entity::Entity<RichText>> view_;
  zuda::testing::PointerScenario scenario_;
};

TEST(KitRichText, ACardOpensAFileOfTheFolderOrALinkThePlatformAllowsAndNothingElse) {
  const struct {
    const char* card;
    std::vector<std::string> opened_urls;
    std::vector<std::string> refused_urls;
    bool opens_file;
  } cases[] = {
      {R"(<img src="https://e.x/a.png?q=1" class="user-content" title="a">)", {"https://e.x/a.png?q=1"}, {}, false},
      {R"(<embed src="mailto:me@e.x" name="mail">)", {"mailto:me@e.x"}, {}, false},
      {R"(<embed src="file://{files}/picture%20one.png" name="one">)", {}, {}, true},
      {R"(<img src="file:///etc/passwd" class="user-content" title="p">)", {}, {}, false},
      {R"(<img src="file://{files}/link.png" class="user-content" title="l">)", {}, {}, false},
      {R"(<embed src="javascript:x" name="j">)", {}, {"javascript:x"}, false},
      {R"(<embed src="lomira-custom:open" name="c">)", {}, {"lomira-custom:open"}, false},
      {R"(<embed src="-x" name="o">)", {}, {"-x"}, false},
  };
  for (const auto& each : cases) {
    KitRichText rich_text(each.card);
    rich_text.settle();
    rich_text.scenario().click(20, 20);
    EXPECT_EQ(rich_text.platform().opened_urls(), each.opened_urls) << each.card;
    EXPECT_EQ(rich_text.platform().refused_urls(), each.refused_urls) << each.card;
    if (each.opens_file) {
      EXPECT_THAT(rich_text.platform().opened_paths(),
                  ElementsAre(fs::canonical(rich_text.files() / "picture one.png")))
          << each.card;
    } else {
      EXPECT_THAT(rich_text.platform().opened_paths(), IsEmpty()) << each.card;
    }
  }
}

TEST(KitRichText, AnAttachmentIsA150By50ChipWithA2RemThumbnail) {
  for (const char* card : {R"(<img src="file://{files}/picture%20one.png" class="user-content" title="one">)",
                           R"(<img src="file://{files}/picture%20one.png" class="big user-contents" title="one">)",
                           R"(<embed src="https://e.x/report.pdf" name="report.pdf">)"}) {
    KitRichText rich_text(card);
    rich_text.settle();
    const auto opened = [&] {
      return rich_text.platform().opened_urls().size() + rich_text.platform().opened_paths().size();
    };
    rich_text.scenario().click(155, 25);
    rich_text.scenario().click(75, 55);
    EXPECT_EQ(opened(), 0u) << card << ": outside the chip";
    rich_text.scenario().click(145, 45);
    EXPECT_EQ(opened(), 1u) << card << ": inside the chip";
  }

  KitRichText attachment(R"(<img src="file://{files}/picture%20one.png" class="user-content" title="one">)");
  attachment.settle();
  const auto sprites = attachment.last_scene().polychrome_sprites();
  ASSERT_EQ(sprites.size(), 1u) << "the thumbnail";
  // The 2:1 picture covers the square: scaled to its height, cut at its sides.
  EXPECT_EQ(sprites[0].bounds.size.height, geometry::ScaledPixels(32));
  EXPECT_EQ(sprites[0].bounds.size.width, geometry::ScaledPixels(64));
  EXPECT_EQ(sprites[0].content_mask.bounds.size.width, geometry::ScaledPixels(32));
}

TEST(KitRichText, AFileChipsIconStandsOnAPureRedSquare) {
  KitRichText chip(R"(<embed src="https://e.x/report.pdf" name="report.pdf">)");
  chip.settle();
  std::vector<std::string> square_fills;
  for (const auto& quad : chip.last_scene().quads()) {
    if (quad.bounds.size.width == geometry::ScaledPixels(32) && quad.bounds.size.height == geometry::ScaledPixels(32)) {
      square_fills.push_back(fmt::format("{}", quad.fill.color));
    }
  }
  EXPECT_THAT(square_fills, ElementsAre(fmt::format("{}", color::red()))) << "one 2 rem square";
}

TEST(KitRichText, AnInlinePictureIsHeldBetween200And400PixelsWide) {
  KitRichText rich_text(R"(<img src="file://{files}/small.png" class="assistant-content">

<img src="file://{files}/wide.png">
)");
  rich_text.settle();
  const auto sprites = rich_text.last_scene().polychrome_sprites();
  ASSERT_EQ(sprites.size(), 2u);
  // The 50 px picture sits contained in the middle of a 200 px frame.
  EXPECT_EQ(sprites[0].bounds.size.width, geometry::ScaledPixels(50));
  EXPECT_EQ(sprites[0].bounds.origin.x, geometry::ScaledPixels(75));
  // The 1000 px one is brought down to 400 px, keeping its ratio.
  EXPECT_EQ(sprites[1].bounds.size.width, geometry::ScaledPixels(400));
  EXPECT_EQ(sprites[1].bounds.size.height, geometry::ScaledPixels(40));
}

TEST(KitRichText, UnderTheQuilletSkinItShowsOnlyItsPlaceholder) {
  const std::string_view document = "# A heading\n\nA paragraph with *several* words.";
  KitRichText radix{std::string(document)};
  KitRichText quillet{std::string(document), ThemeVariant::Quillet};
  EXPECT_EQ(quillet.last_scene().monochrome_sprites().size(), std::string_view("TODO:RichText").size());
  EXPECT_GT(radix.last_scene().monochrome_sprites().size(), 30u);
}

std::size_t reads(const xlog::testing::LogCapture& capture) {
  std::size_t count = 0;
  for (const xlog::testing::CapturedRecord& record : capture.records()) {
    count += record.target == "xfile::image::read_image_source";
  }
  return count;
}

TEST(KitRichText, FileImagesOfTheFolderLoadOnceInTheBackgroundAndNothingElseLoads) {
  xlog::testing::LogCapture capture;
  KitRichText rich_text(R"(<img src="file://{files}/picture%20one.png" title="one">

<img src="file://{files}/picture%20one.png" title="the same">

<img src="file://{temp}/outside.png"> <img src="file://{files}/link.png"> <img src="file://{files}/pipe.png">
<img src="file:///dev/zero"> <img src="https://127.0.0.1:9/remote.png?key=secret"> ![remote](http://e.x/r.png)
)");
  EXPECT_EQ(reads(capture), 0u) << "laying out only asks for the images";
  EXPECT_TRUE(rich_text.last_scene().polychrome_sprites().empty());

  rich_text.settle();
  EXPECT_EQ(reads(capture), 5u) << "one read per file URL, none for the web addresses";
  const auto sprites = rich_text.last_scene().polychrome_sprites();
  ASSERT_EQ(sprites.size(), 2u) << "the picture of the folder, twice; nothing else is drawn";
  for (const auto& sprite : sprites) {
    EXPECT_EQ(sprite.bounds.size.width, geometry::ScaledPixels(300));
    EXPECT_EQ(sprite.bounds.size.height, geometry::ScaledPixels(150));
  }

  rich_text.scenario().redraw();
  rich_text.settle();
  EXPECT_EQ(reads(capture), 5u) << "a later layout reads nothing";
  EXPECT_EQ(rich_text.last_scene().polychrome_sprites().size(), 2u);
  EXPECT_THAT(rich_text.fetched(), IsEmpty()) << "no web address reaches the image loader";
}

// Messages and instructions are text to copy: a drag selects, and the copy
// keys give the source or the text as shown.
TEST(KitRichText, ADragSelectsAndTheCopyKeysCopyTheSelection) {
  KitRichText rich_text("Use **sorted** here");
  auto& scenario = rich_text.scenario();
  scenario.update([](Window&, App& app) { headless::rich_text::init(app); });  // the copy keys
  scenario.drag({px(2), px(10)}, {px(790), px(10)});
  const auto clipboard = [&] {
    return scenario.update([](Window&, App& app) -> std::optional<std::string> {
      const auto item = app.read_from_clipboard();
      return item ? item->text() : std::nullopt;
    });
  };
  scenario.key_down("ctrl-c");
  EXPECT_EQ(clipboard(), "Use **sorted** here");
  scenario.key_down("ctrl-shift-c");
  EXPECT_EQ(clipboard(), "Use sorted here");
}

// Pointing at the text as a user does. There is a glyph for every character
// of the shown text but its spaces; in reading order (top to bottom, left
// to right) they are the characters of `shown`, the text as it reads.
class Pointer {
 public:
  using Point = geometry::Point<geometry::Pixels>;

  Pointer(KitRichText& rich_text, std::string_view shown) : rich_text_(rich_text), shown_(shown) {
    rich_text_.scenario().update([](Window&, App& app) { headless::rich_text::init(app); });  // the copy keys
  }

  // Just inside the left edge of the glyph of `word`'s first character, and
  // just past the right edge of its last.
  Point before(std::string_view word) { return edge(shown_.find(word), false); }
  Point after(std::string_view word) { return edge(shown_.find(word) + word.size() - 1, true); }

  // A press with `click_count` (2 for a double click) and its release.
  void click(Point at, std::size_t click_count = 1) {
    auto& scenario = rich_text_.scenario();
    scenario.native().simulate_input(zuda::mouse::MouseDownEvent{.button = zuda::mouse::MouseButton::Left,
                                                                 .position = at,
                                                                 .modifiers = {},
                                                                 .click_count = click_count,
                                                                 .first_mouse = false});
    scenario.frame();
    scenario.release(at.x.value, at.y.value);
  }
  void drag(Point from, Point to) { rich_text_.scenario().drag(from, to); }

  // What a copy key puts on the clipboard.
  std::optional<std::string> copied(std::string_view keys) {
    auto& scenario = rich_text_.scenario();
    scenario.update(
        [](Window&, App& app) { app.write_to_clipboard(zuda::clipboard::ClipboardItem::new_string("")); });
    scenario.key_down(keys);
    return scenario.update([](Window&, App& app) -> std::optional<std::string> {
      const auto item = app.read_from_clipboard();
      return item ? item->text() : std::nullopt;
    });
  }

 private:
  Point edge(std::size_t at, bool right) {
    std::vector<geometry::Bounds<geometry::ScaledPixels>> glyphs;
    for (const auto& sprite : rich_text_.last_scene().monochrome_sprites()) glyphs.push_back(sprite.bounds);
    std::ranges::sort(glyphs, {}, [](const auto& bounds) { return std::pair(bounds.origin.y, bounds.origin.x); });
    const auto painted = [&](std::size_t end) {
      return static_cast<std::size_t>(std::count_if(shown_.begin(), shown_.begin() + static_cast<std::ptrdiff_t>(end),
                                                    [](char c) { return c != ' '; }));
    };
    EXPECT_EQ(glyphs.size(), painted(shown_.size())) << "one glyph for each character shown but spaces";
    const auto& bounds = glyphs[painted(at)];
    const float x = bounds.origin.x.value + (right ? bounds.size.width.value + 1 : 1);
    return {px(x), px(bounds.origin.y.value + bounds.size.height.value / 2)};
  }

  KitRichText& rich_text_;
  std::string_view shown_;
};

// Text inside an HTML block does not show; what follows it clicks,
// selects and copies as if the block were not there.
TEST(KitRichText, AfterHtmlWithTextLinksOpenAndSelectionsStayOnTheirText) {
  const struct {
    std::string_view name;
    std::string_view block;
  } cases[] = {
      {"a div with a class", "<div class=\"text-red-500\">a div with a class</div>"},
      {"details and summary", "<details>\n<summary>More</summary>\n</details>"},
      {"a centred paragraph", "<p align=\"center\">centred</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KitRichText rich_text(fmt::format("Intro paragraph.\n\n{}\n\nMail: [docs](https://e.x/docs) here", c.block));
    Pointer pointer(rich_text, "Intro paragraph. Mail: docs here");
    pointer.click(pointer.before("docs"));
    EXPECT_THAT(rich_text.platform().opened_urls(), ElementsAre("https://e.x/docs"));
    pointer.click(pointer.before("here"), 2);
    EXPECT_EQ(pointer.copied("ctrl-c"), "here");
    pointer.drag(pointer.before("Mail"), pointer.after("docs"));
    EXPECT_EQ(pointer.copied("ctrl-c"), "Mail: [docs](https://e.x/docs)");
    EXPECT_EQ(pointer.copied("ctrl-shift-c"), "Mail: docs");
  }
}

// In a table the pointer lands in the cell under it, whichever column.
TEST(KitRichText, TableCellsOfEveryColumnSelectUnderThePointer) {
  KitRichText rich_text(
      "| Method | In place | Returns |\n|---|---|---|\n| `sorted` | no | a new list |\n| `list.sort` | yes | None |");
  Pointer pointer(rich_text, "Method In place Returns sorted no a new list list.sort yes None");
  pointer.click(pointer.before("Returns"), 2);
  EXPECT_EQ(pointer.copied("ctrl-shift-c"), "Returns");
  pointer.click(pointer.before("yes"), 2);
  EXPECT_EQ(pointer.copied("ctrl-shift-c"), "yes");
  // The source of a word in a cell is the word: the neighbours' pipes and
  // code marks stay out.
  pointer.click(pointer.before("no"), 2);
  EXPECT_EQ(pointer.copied("ctrl-c"), "no");
  pointer.drag(pointer.before("new"), pointer.after("list"));
  EXPECT_EQ(pointer.copied("ctrl-shift-c"), "new list");
  // Down the second column: a selection runs in reading order, so it takes
  // the rest of the first row with it; copied as shown, the cells keep
  // their tabs and the rows their lines.
  pointer.drag(pointer.before("no"), pointer.after("yes"));
  EXPECT_EQ(pointer.copied("ctrl-shift-c"), "no\ta new list\nlist.sort\tyes");
  EXPECT_EQ(pointer.copied("ctrl-c"), "no | a new list |\n| `list.sort` | yes");
}

// A reply streams in as pieces that cut through inline spans, a list, a
// code fence and a table; then it is edited, shown again unchanged, and
// grows anew. After every step the markups are a whole conversion's, and an
// unchanged text keeps the very markups it had (nothing parsed).
TEST(KitRichText, ATextSetPieceByPieceOrEditedShowsWhatAWholeConversionGives) {
  KitRichText rich_text("");
  const std::vector<std::string> pieces = {
      "# Two mo", "dels\n\nBoth *ans", "wered* in **ti", "me**:\n\n1. small", "\n2. large\n\n```py",
      "thon\nprint(1)\n", "```\n\n| a | b |\n|--", "-|---|\n| 1 | 2 |", "\n\n<img src=\"x.png\" title=\"x\">"};
  const auto shown_markups = [&](App& app) {
    return rich_text.view().update(app, [](RichText& view, auto&) { return view.state_ref_mut()->rich_text_markups; });
  };
  const auto set = [&](const std::string& text) {
    return rich_text.scenario().update([&](Window&, App& app) {
      return rich_text.view().update(
          app, [&](RichText& view, auto&) { return view.set_text_(xstd::SharedString(text)); });
    });
  };
  const auto expect_whole_conversion = [&](const std::string& text) {
    rich_text.scenario().update([&](Window&, App& app) {
      EXPECT_EQ(rich_text.view().read(app).text().view(), text);
      EXPECT_EQ(*shown_markups(app), headless::rich_text::rich_text_markups_from_markdown(text)) << text;
    });
  };

  std::string text;
  for (const auto& piece : pieces) {
    text += piece;
    EXPECT_TRUE(set(text));
    expect_whole_conversion(text);
    rich_text.scenario().redraw();
  }

  const std::string edited = "# Two models\n\nOne answered.";
  EXPECT_TRUE(set(edited));
  expect_whole_conversion(edited);
  const auto before = rich_text.scenario().update([&](Window&, App& app) { return shown_markups(app); });
  EXPECT_FALSE(set(edited));
  rich_text.scenario().update([&](Window&, App& app) { EXPECT_EQ(shown_markups(app), before); });
  EXPECT_TRUE(set(edited + " Then `more"));
  expect_whole_conversion(edited + " Then `more");
  EXPECT_TRUE(set(""));
  expect_whole_conversion("");
}

}  // namespace
}  // namespace lomira_ui::rich_text
