/*
 * Checks how message content is rendered as Markdown with embedded HTML tags for images and PDFs.
 * The helpers build image and link parts, and md renders a list of parts for a role, so each check
 * compares one whole output string, line breaks included. Beyond the layout, the tests fix how
 * link titles are found in a page's head and how names, paths, titles and URLs are escaped so that
 * they cannot change the surrounding markup.
 */
#include <gtest/gtest.h>

#include <string>

#include "lomira_ai_chat/xai_chat/content/content_md.h"
#include "lomira_ai_chat/xai_chat/content/link_content_md.h"

namespace lomira_ai_chat::xai_chat::content {
namespace {

using ai::api::Content;
using ai::api::Role;

ai::api::Part png(const char* path, std::optional<const char*> name) {
  return ai::api::File{xstd::SharedString(std::string(path)),
                       name ? std::optional(xstd::SharedString(std::string(*name))) : std::nullopt,
                       xfile::FileType::Png}
      .into_part();
}

// The page source travels as the link's content; the title is read from there, while the URL stays
// fixed.
ai::api::Link page(std::string head_and_body) {
  return ai::api::Link{"https://example.org/p", xstd::SharedString(std::move(head_and_body))};
}

std::string md(Role role, std::vector<ai::api::Part> parts) {
  return std::string(std::string_view(content_md(role, ai::api::content_from_parts(std::move(parts)))));
}

TEST(ContentMd, TextsFilesAndLinks) {
  EXPECT_EQ(content_md(Role::User, Content(xstd::SharedString("**as is**"))), xstd::SharedString("**as is**"));
  // The text comes first, with a blank line after it. The role sets the CSS class, and the space
  // in the path becomes %20.
  EXPECT_EQ(md(Role::User, {ai::api::Text{"Hi"},
                            page("<html><head><title>Cats</title></head></html>").into_part(),
                            png("/a b/x.png", "cat.png")}),
            "Hi\n\n[Cats](https://example.org/p)\n"
            "<img title=\"cat.png\" src=\"file:///a%20b/x.png\" class=\"user-content\" />\n\n");
  // With no text in the list, the output opens with the word "File".
  EXPECT_EQ(md(Role::Assistant, {png("/f/x.png", "x.png")}),
            "File\n<img title=\"x.png\" src=\"file:///f/x.png\" class=\"assistant-content\" />\n\n");
  const auto txt = ai::api::File{"/f/n.txt", xstd::SharedString("n.txt"), xfile::FileType::Txt}.into_part();
  EXPECT_EQ(md(Role::User, {txt}), "File\n");
  // A text file has no tag of its own, so beside a text it adds nothing.
  EXPECT_EQ(md(Role::User, {txt, ai::api::Text{"t"}}), "t\n\n");
  EXPECT_EQ(md(Role::User, {ai::api::File{"/f/r.pdf", std::nullopt, xfile::FileType::Pdf}.into_part(),
                            ai::api::Text{"t"}}),
            "<embed name=\"\" src=\"file:///f/r.pdf\" class=\"user-content\" />\nt\n\n");
  EXPECT_EQ(md(Role::User, {ai::api::Base64File{"AAAA"}.into_part(), ai::api::Text{"t"}}), "t\n\n");
  // A single text gets no trailing blank line, unlike a text among other parts.
  EXPECT_EQ(md(Role::User, {ai::api::Text{"only"}}), "only");
  // A link on its own renders to nothing, which is why the title cases below put a text before it.
  EXPECT_EQ(md(Role::User, {page("<head><title>x</title></head>").into_part()}), "");
  EXPECT_EQ(md(Role::User, {}), "");
}

TEST(ContentMd, LinkTitles) {
  struct Case {
    std::string_view name;
    std::string page;
    std::string line;
  };
  const std::string sixty(60, 'a');
  // The title counts only inside a closed head; otherwise the URL serves as the label. An empty
  // title gives an empty label, and a long one is cut to 50 characters plus "...". Character
  // references are decoded first and Markdown characters escaped afterwards, so &lt; ends up as \<
  // and not as the start of a tag.
  const Case cases[] = {
      {"title", "<head><meta charset=utf-8><TITLE lang=en>\n  News \n</TITLE></head>", "[News](https://example.org/p)\n"},
      {"no </head>", "<head><title>News</title>", "[https://example.org/p](https://example.org/p)\n"},
      {"no title", "<head></head><title>Late</title>", "[https://example.org/p](https://example.org/p)\n"},
      {"</head> before <head", "</head><header><title>x</title>", "[https://example.org/p](https://example.org/p)\n"},
      {"empty title", "<head><title> </title></head>", "[](https://example.org/p)\n"},
      {"60 characters", "<head><title>" + sixty + "</title></head>",
       "[" + std::string(50, 'a') + "...](https://example.org/p)\n"},
      {"character references", "<head><title>Q&amp;A &#8212; &eacute;t&eacute;</title></head>",
       "[Q\\&A — été](https://example.org/p)\n"},
      {"a reference to a tag stays text", "<head><title>&lt;img src=x&gt;</title></head>",
       "[\\<img src=x\\>](https://example.org/p)\n"},
      {"a title cannot end the link", "<head><title>x](javascript:x)</title></head>",
       "[x\\]\\(javascript:x\\)](https://example.org/p)\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(md(Role::User, {ai::api::Text{"t"}, page(c.page).into_part()}), "t\n\n" + c.line)
        << c.name;
  }
  // The title expression takes the last ">" it can before the shortest title.
  EXPECT_EQ(link_title(page("<head><title>A</title><title>B</title></head>")), xstd::SharedString("B"));
}

TEST(ContentMd, OutsideTextNeverBecomesMarkup) {
  // Quotes and angle brackets become entities in both attributes, so neither the name nor the path
  // can close its attribute or open a tag.
  EXPECT_EQ(md(Role::User, {png("/f/\"><script>.png", "a\" onerror=\"x"), ai::api::Text{"t"}}),
            "<img title=\"a&quot; onerror=&quot;x\" src=\"file:///f/&quot;&gt;&lt;script&gt;.png\" "
            "class=\"user-content\" />\n\nt\n\n");
  // A bare ")" would end the Markdown link target early, so parentheses are percent-encoded along
  // with the space and angle brackets.
  ai::api::Link spaced{"https://x.org/a b)(c<d>", "<head><title>t</title></head>"};
  EXPECT_EQ(md(Role::User, {std::move(spaced).into_part(), ai::api::Text{"t"}}), "[t](https://x.org/a%20b%29%28c%3Cd%3E)\nt\n\n");
}

}  // namespace
}  // namespace lomira_ai_chat::xai_chat::content
