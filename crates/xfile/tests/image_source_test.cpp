#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support.h"
#include "xdirs/testing/temp_dir.h"
#include "xfile/image_source.h"

namespace xfile {
namespace {

namespace fs = std::filesystem;
using tests::kGif;
using tests::kPng;
using tests::put_file;
using zuda::image::ImageFormat;

struct Folders {
  // Declared first because files and outside are built from its path, and members are initialised
  // in declaration order.
  xdirs::testing::TempDir temp;
  fs::path files = temp.path() / "files";
  fs::path outside = temp.path() / "outside";

  Folders() {
    fs::create_directories(files / "My Pictures");
    fs::create_directories(outside);
  }

  xstd::Result<zuda::image::ImageSource> read(std::string url) const {
    return read_image_source(xstd::SharedString(url), files);
  }
};

std::string file_url(const fs::path& path) { return "file://" + path.string(); }

TEST(ReadImageSource, ReadsAnImageInTheFilesFolder) {
  Folders folders;
  put_file(folders.files / "My Pictures" / "a b.png", kPng);
  put_file(folders.files / "c.gif", kGif);
  struct Case {
    std::string url;
    ImageFormat format;
    std::string bytes;
  };
  // The "%20" has to be decoded to find "a b.png" on disk, while file_url passes its path
  // unescaped. The last path climbs with ".." but still ends inside the folder, so it reads.
  const Case cases[] = {
      {"file://" + (folders.files / "My%20Pictures" / "a%20b.png").string(), ImageFormat::Png, kPng},
      {file_url(folders.files / "c.gif"), ImageFormat::Gif, kGif},
      {file_url(folders.files / "My Pictures" / ".." / "c.gif"), ImageFormat::Gif, kGif},
  };
  for (const auto& c : cases) {
    const auto source = folders.read(c.url);
    ASSERT_TRUE(source.has_value()) << c.url << ": " << source.error().message();
    ASSERT_NE(source->image(), nullptr) << c.url;
    EXPECT_EQ(source->image()->format(), c.format) << c.url;
    EXPECT_EQ(std::string(source->image()->bytes().begin(), source->image()->bytes().end()), c.bytes) << c.url;
  }
}

TEST(ReadImageSource, OtherTextsAreUrisAndTouchNoFile) {
  const Folders folders;
  for (const std::string url : {"https://example.com/a.png", "a.png", "file:/", "", "FILE:///x.png"}) {
    const auto source = folders.read(url);
    ASSERT_TRUE(source.has_value()) << url;
    ASSERT_NE(source->uri(), nullptr) << url;
    EXPECT_EQ(source->uri()->view(), url);
  }
}

TEST(ReadImageSource, RefusesEverythingButASmallRegularFileInside) {
  Folders folders;
  put_file(folders.outside / "secret.png", kPng);
  // The link's own path lies inside the folder, so only following it to its target shows that it
  // leads out.
  fs::create_symlink(folders.outside / "secret.png", folders.files / "link.png");
  ASSERT_EQ(::mkfifo((folders.files / "pipe.png").c_str(), 0600), 0);
  put_file(folders.files / "huge.png", kPng);
  // Growing the file appends zero bytes and keeps the PNG opening, so its size, one byte over the
  // limit, is what gets it refused.
  fs::resize_file(folders.files / "huge.png", kImageFileLimit + 1);
  put_file(folders.files / "notes.png", "just text");
  // The explicit length of 6 is needed because the text starts with a zero byte; built from the
  // literal alone, the string would be empty.
  put_file(folders.files / "icon.png", std::string("\0\0\1\0\1\0", 6));
  struct Case {
    std::string label;
    std::string url;
    std::string error;
  };
  // The folder does not count as inside itself. The expected errors are fragments, since the full
  // message may hold more around them.
  const Case cases[] = {
      {"a file outside", file_url(folders.outside / "secret.png"), "is not inside the files folder"},
      {"climbing out", file_url(folders.files / ".." / "outside" / "secret.png"), "is not inside the files folder"},
      {"a link pointing out", file_url(folders.files / "link.png"), "is not inside the files folder"},
      {"a relative path", "file://secret.png", "No such file or directory"},
      {"a fifo", file_url(folders.files / "pipe.png"), "is not a regular file"},
      {"the folder itself", file_url(folders.files), "is not inside the files folder"},
      {"a missing file", file_url(folders.files / "gone.png"), "No such file or directory"},
      {"a huge file", file_url(folders.files / "huge.png"), "is larger than 20 MiB"},
      {"no image", file_url(folders.files / "notes.png"), "The image format could not be determined"},
      {"an image of another format", file_url(folders.files / "icon.png"), "image format unsupported: Windows Icon"},
  };
  for (const auto& c : cases) {
    const auto source = folders.read(c.url);
    ASSERT_FALSE(source.has_value()) << c.label;
    EXPECT_THAT(source.error().message(), ::testing::HasSubstr(c.error)) << c.label;
  }
}

TEST(EmptyImageSource, IsAPngOfNoPixels) {
  const auto source = empty_image_source();
  ASSERT_NE(source.image(), nullptr);
  EXPECT_EQ(source.image()->format(), ImageFormat::Png);
  const std::vector<std::uint8_t> expected = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68,
                                              82,  0,  0,  0,  0,  0,  0,  0,  0, 8, 2, 0,  0,  0};
  EXPECT_EQ(source.image()->bytes(), expected);
}

}  // namespace
}  // namespace xfile
