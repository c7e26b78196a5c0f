/*
 * Checks the six FileType values in one table, for their JSON text both ways, debug name and image
 * and PDF predicates, then the JSON shapes that reading accepts or refuses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <fmt/core.h>

#include "xfile/file_type_json.h"
#include "xstd/json/codec.h"

namespace xfile {
namespace {

TEST(FileType, JsonTextsAndKinds) {
  struct Case {
    FileType type;
    std::string json;
    std::string debug;
    bool image;
    bool pdf;
  };
  const Case cases[] = {
      {FileType::Pdf, R"("PDF")", "Pdf", false, true},     {FileType::Jpg, R"("JPG")", "Jpg", true, false},
      {FileType::Wav, R"("WAV")", "Wav", false, false},    {FileType::Png, R"("PNG")", "Png", true, false},
      {FileType::Txt, R"("TXT")", "Txt", false, false},    {FileType::Unknown, R"("UNKNOWN")", "Unknown", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xstd::json::to_string(c.type), c.json) << c.debug;
    EXPECT_EQ(xstd::json::from_str<FileType>(c.json), c.type) << c.debug;
    EXPECT_EQ(fmt::format("{:?}", c.type), c.debug);
    EXPECT_EQ(is_image(c.type), c.image) << c.debug;
    EXPECT_EQ(is_pdf(c.type), c.pdf) << c.debug;
  }
}

TEST(FileType, ReadsOnlyTheSixTexts) {
  // Besides the plain string, an object with the text as its one key and null as its value reads
  // as that type; with 1 as the value it is refused below.
  EXPECT_EQ(xstd::json::from_str<FileType>(R"({"PNG":null})"), FileType::Png);
  // Case matters: "PNG" reads, "png" does not, and the message quotes the text as given.
  const auto lower = xstd::json::from_str<FileType>(R"("png")");
  ASSERT_FALSE(lower.has_value());
  EXPECT_THAT(lower.error().message(),
              ::testing::StartsWith("unknown variant `png`, expected one of `PDF`, `JPG`, `WAV`, `PNG`, `TXT`, `UNKNOWN`"));
  EXPECT_FALSE(xstd::json::from_str<FileType>("3").has_value());
  EXPECT_FALSE(xstd::json::from_str<FileType>(R"({"PNG":1})").has_value());
}

}  // namespace
}  // namespace xfile
