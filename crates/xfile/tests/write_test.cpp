/*
 * Tests the ways a file gets written: from bytes, from base64, from a reply body and as a copy of
 * another file. In most of them the content picks the type and the extension, and the result
 * carries the final path, which can differ from the one asked for. Each test works in its own
 * temporary folder and lists it afterwards, so a partial or temporary file left by a refusal would
 * show. Harness::run drives the writing tasks to their result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "stream_http_client/testing/harness.h"
#include "support.h"
#include "xdirs/testing/temp_dir.h"
#include "xfile/file_format.h"
#include "xfile/write.h"
#include "xlog/testing/fresh_process.h"
#include "xlog/testing/resident_peak.h"

namespace xfile {
namespace {

namespace fs = std::filesystem;
using stream_http_client::testing::Harness;
using tests::kGif;
using tests::kHtml;
using tests::kJpeg;
using tests::kPdf;
using tests::kPng;
using tests::kWav;
using tests::names_in;
using tests::put_file;
using tests::read_file;

fs::perms permissions(const fs::path& path) { return fs::status(path).permissions(); }

TEST(WriteBytesFile, TheContentChoosesTheExtensionAndType) {
  struct Case {
    std::string label;
    std::string bytes;
    std::string name;
    // The alternative held here picks the branch in the loop below: a WrittenFile expects success,
    // a string expects exactly that error.
    std::variant<WrittenFile, std::string> outcome;  // the file as written, or the error
  };
  xdirs::testing::TempDir temp;
  const fs::path dir = temp.path();
  // An extension in the name is replaced and a missing one is added: "x.jpg" with PNG bytes
  // becomes "x.png", "h.html" becomes "h.txt" and "p" becomes "p.pdf". A recognised format outside
  // FileType, such as GIF, is refused by its own name, and bytes that are neither known nor text
  // as "bin".
  const Case cases[] = {
      {"png under a jpg name", kPng, "x.jpg", WrittenFile{dir / "x.png", FileType::Png}},
      {"jpeg", kJpeg, "j", WrittenFile{dir / "j.jpg", FileType::Jpg}},
      {"pdf", kPdf, "p", WrittenFile{dir / "p.pdf", FileType::Pdf}},
      {"wav", kWav, "w", WrittenFile{dir / "w.wav", FileType::Wav}},
      {"empty is text", "", "e", WrittenFile{dir / "e.txt", FileType::Txt}},
      {"html is text", kHtml, "h.html", WrittenFile{dir / "h.txt", FileType::Txt}},
      {"json is text", R"({"a":[1,2]})", "n", WrittenFile{dir / "n.txt", FileType::Txt}},
      {"gif is refused", kGif, "g", std::string(R"(Unsupported file format: "gif")")},
      {"unknown binary is refused", std::string("\x00\x01\xFE\xFF", 4), "b", std::string(R"(Unsupported file format: "bin")")},
  };
  Harness harness;
  for (const auto& c : cases) {
    const auto written = harness.run(write_bytes_file(c.bytes, dir / c.name));
    if (const auto* expected = std::get_if<WrittenFile>(&c.outcome)) {
      ASSERT_TRUE(written.has_value()) << c.label << ": " << written.error().message();
      EXPECT_EQ(*written, *expected) << c.label;
      EXPECT_EQ(read_file(written->path), c.bytes) << c.label;
      // The comparison is for equality, so permission bits for the group or for others would fail
      // it as well.
      EXPECT_EQ(permissions(written->path), fs::perms::owner_read | fs::perms::owner_write) << c.label;
    } else {
      ASSERT_FALSE(written.has_value()) << c.label;
      EXPECT_EQ(written.error().message(), std::get<std::string>(c.outcome)) << c.label;
    }
  }
  // Nine cases leave seven files. The order is fixed because names_in sorts what the directory
  // yields in no particular order.
  EXPECT_THAT(names_in(dir), ::testing::ElementsAre("e.txt", "h.txt", "j.jpg", "n.txt", "p.pdf", "w.wav", "x.png"))
      << "refused contents leave nothing, and no temporary file stays behind";
}

TEST(WriteBytesFile, ReplacesAFileOfTheSameNameWhole) {
  xdirs::testing::TempDir temp;
  // The old text is longer on purpose: writing "new" over its start without truncating would leave
  // the old tail in place.
  put_file(temp.path() / "a.txt", "an older and longer text");
  Harness harness;
  const auto written = harness.run(write_bytes_file("new", temp.path() / "a"));
  ASSERT_TRUE(written.has_value()) << written.error().message();
  EXPECT_EQ(read_file(temp.path() / "a.txt"), "new");
  EXPECT_THAT(names_in(temp.path()), ::testing::ElementsAre("a.txt"));
}

TEST(WriteBytesFile, AWriteThatCannotHappenLeavesNothing) {
  xdirs::testing::TempDir temp;
  Harness harness;
  // The parent folder does not exist and is not created for the caller, which the empty listing
  // below confirms.
  const auto missing = harness.run(write_bytes_file(kPng, temp.path() / "missing" / "x"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_THAT(missing.error().message(), ::testing::HasSubstr("No such file or directory"));
  EXPECT_TRUE(names_in(temp.path()).empty());

  // Outside any runtime there are no blocking threads to write on.
  const auto outside = harness.blocker.wait(write_bytes_file(kPng, temp.path() / "x"));
  ASSERT_FALSE(outside.has_value());
  EXPECT_EQ(outside.error().message(), "background task failed");
  EXPECT_TRUE(names_in(temp.path()).empty());
}

TEST(WriteBase64File, DecodesStrictlyBeforeWriting) {
  xdirs::testing::TempDir temp;
  Harness harness;
  // The text decodes to the eight bytes "%PDF-1.7". Base64 takes them as 3 + 3 + 2, and the short
  // last group is what calls for the one "=" at the end.
  const auto written = harness.run(write_base64_file(xstd::SharedString("JVBERi0xLjc="), temp.path() / "b"));
  ASSERT_TRUE(written.has_value()) << written.error().message();
  EXPECT_EQ(*written, (WrittenFile{temp.path() / "b.pdf", FileType::Pdf}));
  EXPECT_EQ(read_file(written->path), "%PDF-1.7");

  // The same text without its "=" is refused instead of being completed, and no file "c" appears.
  const auto unpadded = harness.run(write_base64_file(xstd::SharedString("JVBERi0xLjc"), temp.path() / "c"));
  ASSERT_FALSE(unpadded.has_value());
  EXPECT_EQ(unpadded.error().message(), "Invalid padding");
  EXPECT_THAT(names_in(temp.path()), ::testing::ElementsAre("b.pdf"));
}

TEST(WriteAsyncBodyFile, TypedOrAtExactlyThePath) {
  xdirs::testing::TempDir temp;
  Harness harness;
  // The typed form replaces ".bin" with the extension of the JPEG content.
  const auto typed = harness.run(write_async_body_file_type(http_client::AsyncBody(kJpeg), temp.path() / "t.bin"));
  ASSERT_TRUE(typed.has_value()) << typed.error().message();
  EXPECT_EQ(*typed, (WrittenFile{temp.path() / "t.jpg", FileType::Jpg}));

  // The exact form does not look at the content: GIF bytes, which write_bytes_file refuses, are
  // written under the ".mp3" name as given. The permissions are still limited to the owner.
  const auto exact = harness.run(write_async_body_file(http_client::AsyncBody(kGif), temp.path() / "speech.mp3"));
  ASSERT_TRUE(exact.has_value()) << exact.error().message();
  EXPECT_EQ(read_file(temp.path() / "speech.mp3"), kGif);
  EXPECT_EQ(permissions(temp.path() / "speech.mp3"), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(WriteAsyncBodyFile, RefusesABodyLargerThanTheLimitAndWritesNothing) {
  xdirs::testing::TempDir temp;
  Harness harness;
  // The limit's worth of filler comes on top of kPng, so the body is too large by the length of
  // kPng. Both forms have to refuse it, with the same message.
  const std::string huge = kPng + std::string(kRemoteFileLimit, 'x');
  const auto typed = harness.run(write_async_body_file_type(http_client::AsyncBody(huge), temp.path() / "t"));
  ASSERT_FALSE(typed.has_value());
  EXPECT_EQ(typed.error().message(), "the file in the reply is larger than 50 MiB");
  const auto exact = harness.run(write_async_body_file(http_client::AsyncBody(huge), temp.path() / "speech.mp3"));
  ASSERT_FALSE(exact.has_value());
  EXPECT_EQ(exact.error().message(), "the file in the reply is larger than 50 MiB");
  EXPECT_TRUE(names_in(temp.path()).empty());
}

TEST(CopyFile, TheCopyIsNamedByItsContent) {
  xdirs::testing::TempDir temp;
  // The name claims PDF while the bytes are PNG, so the expected "copy.png" can only come from
  // reading the content.
  put_file(temp.path() / "photo.pdf", kPng);
  Harness harness;
  const auto copied = harness.run(xfile::copy_file(temp.path() / "photo.pdf", temp.path() / "copy"));
  ASSERT_TRUE(copied.has_value()) << copied.error().message();
  EXPECT_EQ(*copied, (WrittenFile{temp.path() / "copy.png", FileType::Png}));
  EXPECT_EQ(read_file(copied->path), kPng);

  const auto missing = harness.run(xfile::copy_file(temp.path() / "gone.pdf", temp.path() / "copy2"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_THAT(missing.error().message(), ::testing::HasSubstr("No such file or directory"));
}

// A file of `size` bytes that takes no room on the disk: all zero bytes,
// which are text.
fs::path sparse_file(const fs::path& path, std::uintmax_t size) {
  // The file has to exist before resize_file can set its size; the bytes it gains read as zero.
  put_file(path, "");
  fs::resize_file(path, size);
  return path;
}

TEST(CopyFile, OnlyARegularFileIsReadWhateverTookItsPlace) {
  xdirs::testing::TempDir temp;
  // The copies get a folder of their own, because temp itself holds the sources and would never be
  // empty.
  const fs::path out = temp.path() / "out";
  fs::create_directory(out);
  const fs::path pipe = temp.path() / "pipe.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path zero = temp.path() / "notes.txt";
  // The link has an ordinary text name, so only what it points to gives the device away. The error
  // is expected to name the link, "notes.txt", and not its target.
  fs::create_symlink("/dev/zero", zero);
  const fs::path folder = temp.path() / "folder.txt";
  fs::create_directory(folder);
  Harness harness;
  // Read, the device would never end and the pipe would wait for a writer.
  for (const fs::path& source : {zero, pipe, folder}) {
    const auto copied = harness.run(xfile::copy_file(source, out / "copy"));
    ASSERT_FALSE(copied.has_value()) << source;
    EXPECT_EQ(copied.error().message(), xstd::debug_quoted(source.filename().native()) + " is not a regular file");
  }
  EXPECT_TRUE(names_in(out).empty());
}

TEST(CopyFile, HoldsAPieceAtATimeAndRefusesAFileOverTheLimitUnread) {
  // Peak memory is a high-water mark, so large bodies held by earlier tests in the same process
  // could hide growth here. The bound, 8 << 20, is 8 MiB, well under the 20 MiB of either file, so
  // holding one whole would exceed it. The second file is one byte over the limit.
  EXPECT_IN_FRESH_PROCESS({
    xdirs::testing::TempDir temp;
    const fs::path out = temp.path() / "out";
    fs::create_directory(out);
    const fs::path largest = sparse_file(temp.path() / "largest.txt", kAttachmentLimit);
    const fs::path over = sparse_file(temp.path() / "over.txt", kAttachmentLimit + 1);
    Harness harness;

    const xlog::testing::ResidentPeak peak;
    const auto copied = harness.run(xfile::copy_file(largest, out / "copy"));
    ASSERT_TRUE(copied.has_value()) << copied.error().message();
    EXPECT_EQ(*copied, (WrittenFile{out / "copy.txt", FileType::Txt}));
    EXPECT_EQ(fs::file_size(copied->path), kAttachmentLimit);
    const auto refused = harness.run(xfile::copy_file(over, out / "refused"));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), R"("over.txt" is larger than 20 MiB, the limit for an attachment)");
    EXPECT_LT(peak.growth(), std::size_t{8} << 20) << "neither file is held whole";
    EXPECT_THAT(names_in(out), ::testing::ElementsAre("copy.txt"));
  });
}

TEST(CopyFile, TextIsJudgedOnAllOfItsBytesAcrossTheReads) {
  // The copy reads 64 KiB at a time.
  std::string across_a_read(64 * 1024 - 1, 'a');
  // The 65,535 letters leave room for one byte in the first read: \xE2 ends it, and \x82\xAC open
  // the second. Judged read by read, the split character would look like broken UTF-8.
  across_a_read += "\xE2\x82\xAC and more";
  std::string bad_far_in(100'000, 'a');
  // Offset 90,000 lies in the second read, past 65,536, so the first read is plain text throughout
  // and the verdict has to change after it.
  bad_far_in[90'000] = '\xFF';
  // \xFF is never valid in UTF-8, but a recognised signature settles the type, so the body is not
  // judged as text.
  const std::string png_body = kPng + std::string(100'000, '\xFF');
  struct Case {
    std::string label;
    std::string bytes;
    std::variant<FileType, std::string> outcome;  // the copy's type, or the error
  } const cases[] = {
      {"a character across two reads", across_a_read, FileType::Txt},
      {"a bad byte past the signature window", bad_far_in, std::string(R"(Unsupported file format: "bin")")},
      {"a binary PNG body", png_body, FileType::Png},
  };
  xdirs::testing::TempDir temp;
  Harness harness;
  for (const Case& c : cases) {
    const fs::path source = temp.path() / "source";
    // Each round overwrites the same source, which has no extension that could hint at the type.
    put_file(source, c.bytes);
    const auto copied = harness.run(xfile::copy_file(source, temp.path() / "copy"));
    if (const auto* type = std::get_if<FileType>(&c.outcome)) {
      ASSERT_TRUE(copied.has_value()) << c.label << ": " << copied.error().message();
      EXPECT_EQ(copied->file_type, *type) << c.label;
      EXPECT_EQ(read_file(copied->path), c.bytes) << c.label;
      // Removed so that the listing below expects "source" alone after success and refusal alike;
      // after a refusal it shows that no partial copy stayed.
      fs::remove(copied->path);
    } else {
      ASSERT_FALSE(copied.has_value()) << c.label;
      EXPECT_EQ(copied.error().message(), std::get<std::string>(c.outcome)) << c.label;
    }
    EXPECT_THAT(names_in(temp.path()), ::testing::ElementsAre("source")) << c.label;
  }
}

}  // namespace
}  // namespace xfile
