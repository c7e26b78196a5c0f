/*
 * Checks the exact bytes of multipart forms. A FormData is given its boundary, collects parts in
 * order and turns into a buffered body; each FormPart writes its own headers and data, and the
 * form adds the closing line. The boundary is fixed in the tests so that whole bodies can be
 * compared.
 */
#include <gtest/gtest.h>

#include "drive.h"
#include "http_client/multipart.h"

namespace http_client {
namespace {

using testing::drive;

// Insists that the form is a buffer in memory before reading it, since read_to_end would give the
// same text for a reader.
std::string bytes_of(AsyncBody body) {
  EXPECT_TRUE(std::holds_alternative<AsyncBody::Buffer>(body.form()));
  return drive(read_to_end(std::move(body), {1 << 20, "the form"})).value();
}

TEST(FormData, EncodesPartsInOrderByteForByte) {
  struct Case {
    std::string_view label;
    FormData form;
    std::string wire;
  };
  // The length is given because the data contains a zero byte: without it the string would stop
  // after 8 of the 10 bytes, and the test would no longer cover binary data.
  const std::string png("\x89PNG\r\n\x1a\n\0\x01", 10);
  Case cases[] = {
      {"no parts", FormData("B"), "--B--\r\n"},
      {"a text field", FormData("B").field("prompt", "a red fox"),
       "--B\r\n"
       "Content-Disposition: form-data; name=\"prompt\"\r\n"
       "Content-Type: text/plain;charset=UTF-8\r\n"
       "\r\n"
       "a red fox\r\n"
       "--B--\r\n"},
      {"an image with a file name, after a field",
       FormData("7d5e3f2c-0000-4000-8000-000000000000")
           .field("model", "gpt-image-1")
           .part(FormPart("image", png).filename("0.png").content_type("image/png")),
       "--7d5e3f2c-0000-4000-8000-000000000000\r\n"
       "Content-Disposition: form-data; name=\"model\"\r\n"
       "Content-Type: text/plain;charset=UTF-8\r\n"
       "\r\n"
       "gpt-image-1\r\n"
       "--7d5e3f2c-0000-4000-8000-000000000000\r\n"
       "Content-Disposition: form-data; name=\"image\"; filename=\"0.png\"\r\n"
       "Content-Type: image/png\r\n"
       "\r\n" +
           png +
           "\r\n"
           "--7d5e3f2c-0000-4000-8000-000000000000--\r\n"},
      {"empty data keeps the empty line", FormData("B").part(FormPart("n", "")),
       "--B\r\n"
       "Content-Disposition: form-data; name=\"n\"\r\n"
       "Content-Type: text/plain;charset=UTF-8\r\n"
       "\r\n"
       "\r\n"
       "--B--\r\n"},
      {"the second file name wins; nothing is escaped",
       FormData("B").part(FormPart("a\"b", "x\r\ny").filename("first").filename("sec\"ond")),
       "--B\r\n"
       "Content-Disposition: form-data; name=\"a\"b\"; filename=\"sec\"ond\"\r\n"
       "Content-Type: text/plain;charset=UTF-8\r\n"
       "\r\n"
       "x\r\ny\r\n"
       "--B--\r\n"},
  };
  // into_body consumes the form, which is why the table is not const. A part without a content
  // type of its own is sent as UTF-8 plain text, and a form without parts is the closing line
  // alone.
  for (auto& c : cases) EXPECT_EQ(bytes_of(std::move(c.form).into_body()), c.wire) << c.label;
}

// The boundary is passed in by the caller, and the result ends after the line break that follows
// the data, so further parts can be appended directly.
TEST(FormPart, IntoBytesIsOnePartWithoutTheClosingLine) {
  EXPECT_EQ(FormPart("k", "v").content_type("application/json").into_bytes("X"),
            "--X\r\nContent-Disposition: form-data; name=\"k\"\r\nContent-Type: application/json\r\n\r\nv\r\n");
}

}  // namespace
}  // namespace http_client
