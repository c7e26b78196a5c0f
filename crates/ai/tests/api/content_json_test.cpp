/*
 * Checks the JSON in which message content is stored, in both directions. Content made of one text
 * is stored as a bare JSON string, and a list of parts as an array of objects tagged by "type".
 * The first test writes and reads back the same table, the next two give the reader hand-written
 * JSON that it must accept or refuse, and the last gives the writer parts that it must refuse.
 * Values read are compared through their debug text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/core.h>

#include "ai/api/content_json.h"

namespace ai::api {
namespace {

using xfile::FileType;
using xstd::SharedString;

// The debug form names the alternative, Text or Parts, as well as the values, so comparing it
// tells a bare text from a list that holds one text part.
std::string debug(const Content& content) { return fmt::format("{:?}", content); }

TEST(StoredContent, RoundTripTable) {
  struct Case {
    std::string label;
    Content content;
    std::string json;
  };
  // Both directions use the same json column, so it fixes the exact spelling too: the key order,
  // the upper-case file type, and "name":null for a file without a name.
  const Case cases[] = {
      {"empty text stays text", Content(SharedString("")), R"("")"},
      {"text with escapes", Content(SharedString("a \"quote\"\nline")), R"("a \"quote\"\nline")"},
      {"empty list stays a list", content_from_parts({}), "[]"},
      {"every storable part",
       content_from_parts({Text{"look"},
                           File{.path = "/files/1.png", .name = std::nullopt, .file_type = FileType::Png},
                           File{.path = "/files/2.pdf", .name = SharedString("r.pdf"), .file_type = FileType::Pdf},
                           Link{.url = "https://example.com", .content = "page"}}),
       R"([{"type":"text","text":"look"},)"
       R"({"type":"file","path":"/files/1.png","name":null,"file_type":"PNG"},)"
       R"({"type":"file","path":"/files/2.pdf","name":"r.pdf","file_type":"PDF"},)"
       R"({"type":"link","url":"https://example.com","content":"page"}])"},
  };
  for (const auto& c : cases) {
    const auto written = content_to_json(c.content);
    // Stops here on failure, because the next line dereferences the result.
    ASSERT_TRUE(written.has_value()) << c.label << ": " << written.error().message();
    EXPECT_EQ(*written, c.json) << c.label;
    const auto read = content_from_json(c.json);
    ASSERT_TRUE(read.has_value()) << c.label << ": " << read.error().message();
    EXPECT_EQ(debug(*read), debug(c.content)) << c.label;
  }
}

// These inputs are tested one way only: the reader takes them, but writing the value back would
// give different JSON.
TEST(StoredContent, ReadsWhatTheWriterWouldNotWrite) {
  struct Case {
    std::string label;
    std::string json;
    std::string content;
  };
  // The tag may follow the fields it governs, so a reader cannot rely on the first key. A missing
  // name reads as None, just like null. Unknown keys are skipped with their whole nested value. In
  // the array form the tag comes first and the field after it, so ["text","hi"] is a text part
  // "hi".
  const Case cases[] = {
      {"type last", R"([{"text":"hi","type":"text"}])", R"(Parts([Text { text: "hi" }]))"},
      {"name left out", R"([{"type":"file","path":"/f/a.png","file_type":"PNG"}])",
       R"(Parts([File { file: File { path: "/f/a.png", name: None, file_type: Png } }]))"},
      {"unknown keys skipped", R"([{"type":"link","url":"u","content":"c","fetched_at":[1,{"x":2}]}])",
       R"(Parts([Link { link: Link { url: "u", content: "c" } }]))"},
      {"white space", " [ { \"type\" : \"text\" , \"text\" : \"a\" } ] ", R"(Parts([Text { text: "a" }]))"},
      {"array form of a part", R"([["text","hi"]])", R"(Parts([Text { text: "hi" }]))"},
  };
  for (const auto& c : cases) {
    const auto read = content_from_json(c.json);
    ASSERT_TRUE(read.has_value()) << c.label << ": " << read.error().message();
    EXPECT_EQ(debug(*read), c.content) << c.label;
  }
}

// Bad syntax, a wrong JSON type and a missing key all end in the one message kContentMismatch, so
// the message does not tell which of them happened.
TEST(StoredContent, EveryReadFailureIsTheContentMismatch) {
  // One bad part fails the whole list, even after a good one. A link without "content" is refused,
  // although a file may lack its name. A repeated key is an error rather than last one wins, "png"
  // does not match the stored "PNG", and text after a complete value is not ignored.
  const std::string cases[] = {
      R"([{"type":"image","url":"u"}])",
      "42",
      R"({"type":"text","text":"a"})",
      R"([{"text":"no type"}])",
      R"([{"type":"text","text":"ok"},{"text":"no type"}])",
      R"([{"type":"link","url":"u"}])",
      R"([{"type":"text","text":"a","text":"b"}])",
      R"([{"type":"file","path":"/f","file_type":"png"}])",
      R"([{"type":"text","text":1}])",
      R"("unterminated)",
      R"("a" trailing)",
      "",
  };
  for (const auto& json : cases) {
    const auto read = content_from_json(json);
    ASSERT_FALSE(read.has_value()) << json;
    EXPECT_EQ(read.error().message(), kContentMismatch) << json;
  }
}

// A part with no stored form makes the write fail with the name of its variant; it is not dropped
// while the others are saved.
TEST(StoredContent, PartsThatCannotBeStoredRefuseTheWholeContent) {
  struct Case {
    std::string label;
    std::vector<Part> parts;
    std::string message;
  };
  std::vector<Case> cases;
  // Inserts the part among two storable ones. Index 0 puts it first, 1 between them and 2, the
  // list's size, at the end; a larger index would be out of range for insert.
  const auto with = [](Part unwritable, std::size_t at) {
    std::vector<Part> parts;
    parts.emplace_back(Text{"before"});
    parts.emplace_back(Link{"u", "c"});
    parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(at), std::move(unwritable));
    return parts;
  };
  const std::string base64 = "the enum variant Part::Base64File cannot be serialized";
  cases.push_back({"base64 first", with(Base64File{"AAAA"}, 0), base64});
  cases.push_back({"base64 between", with(Base64File{"AAAA"}, 1), base64});
  cases.push_back({"base64 last", with(Base64File{"AAAA"}, 2), base64});
  cases.push_back({"remote file", with(RemoteFile{"https://example.com/a.png"}, 1),
                   "the enum variant Part::RemoteFile cannot be serialized"});
  cases.push_back({"bytes file", with(BytesFile(http_client::AsyncBody()), 1),
                   "the enum variant Part::BytesFile cannot be serialized"});
  // Not const, because the parts are moved out of each case; label and message stay intact for the
  // checks.
  for (auto& c : cases) {
    const auto written = content_to_json(content_from_parts(std::move(c.parts)));
    ASSERT_FALSE(written.has_value()) << c.label;
    EXPECT_EQ(written.error().message(), c.message) << c.label;
  }
}

}  // namespace
}  // namespace ai::api
